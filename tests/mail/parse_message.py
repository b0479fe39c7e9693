"""Reads one message with Python's email package and prints what a mail reader shows, as JSON.

Used by the mail tests as a reader independent of the one the program links: decoded headers in
order, subject, addresses, the first plain and HTML body that is not an attachment, and every
attachment with its name, type and bytes.
"""
import base64
import email
import email.policy
import json
import sys


def structure(part):
    if part.is_multipart():
        inner = ",".join(structure(child) for child in part.iter_parts())
        return f"{part.get_content_type()}({inner})"
    return part.get_content_type()


def main(path):
    with open(path, "rb") as handle:
        raw = handle.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    result = {
        "headers": [[name, str(value)] for name, value in message.items()],
        "subject": str(message["Subject"]) if message["Subject"] is not None else None,
        "from": [a.addr_spec for a in message["From"].addresses] if message["From"] else [],
        "from_names": [a.display_name for a in message["From"].addresses] if message["From"] else [],
        "to": [a.addr_spec for a in message["To"].addresses] if message["To"] else [],
        "cc": [a.addr_spec for a in message["Cc"].addresses] if message["Cc"] else [],
        "structure": structure(message),
        "defects": [type(d).__name__ for part in message.walk() for d in part.defects],
        "plain": None,
        "html": None,
        "plain_charset": None,
        "attachments": [],
        "date": message["Date"].datetime.isoformat() if message["Date"] is not None else None,
        "message_id": str(message["Message-ID"]) if message["Message-ID"] is not None else None,
        "header_defects": [f"{name}: {type(d).__name__}" for name in ("Date", "Message-ID")
                           if message[name] is not None for d in message[name].defects],
    }
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.is_attachment():
            result["attachments"].append({
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "content": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
            })
        elif part.get_content_type() == "text/plain" and result["plain"] is None:
            result["plain"] = part.get_content()
            result["plain_charset"] = part.get_content_charset()
        elif part.get_content_type() == "text/html" and result["html"] is None:
            result["html"] = part.get_content()
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
