#!/usr/bin/python3
"""SMTP peer for the test run: three aiosmtpd listeners in one process.

  plain     no STARTTLS offered, AUTH allowed without TLS
  starttls  STARTTLS offered, AUTH only after STARTTLS
  smtps     implicit TLS, AUTH
  noauth    no STARTTLS, no AUTH announced (a relay that takes mail from anyone)

AUTH is optional on every listener that offers it, so a client that does not log in may still send.
Recipients whose local part begins with "reject" are refused with 550 (a reply naming the
address), those whose local part begins with "toobig" with one reply for all of them (552, the
message is too large for them). Accepted messages go into the test user's Maildir (the one Dovecot
serves) and one line per message into a journal. A message to a recipient whose local part begins
with "slow" is stored at once and answered only SLOW_ANSWER_SECONDS later, as a server that takes its
time to confirm: a client that gives up waiting leaves a message the server has taken. Started and stopped by peers.py; run with /usr/bin/python3,
where Debian's aiosmtpd lives.
"""

import argparse
import asyncio
import itertools
import json
import logging
import os
import signal
import socket
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

DATA_SIZE_LIMIT = 64 * 1024 * 1024
SLOW_ANSWER_SECONDS = 0.5


class MaildirStore:
    """Writes accepted messages into a Maildir and appends to the journal."""

    def __init__(self, maildir, uid, gid, journal):
        self.maildir = maildir
        self.uid = uid
        self.gid = gid
        self.journal = journal
        # Three listeners run on three threads; names and journal lines must not interleave.
        self.lock = threading.Lock()
        self.counter = itertools.count(1)
        self.hostname = socket.gethostname().replace("/", "_").replace(":", "_")

    def store(self, mail_from, rcpts, content):
        head = "Return-Path: <%s>\r\n" % mail_from
        head += "".join("Delivered-To: %s\r\n" % r for r in rcpts)
        data = head.encode("utf-8", "surrogateescape") + content
        with self.lock:
            now_us = time.time_ns() // 1000
            # Seconds and zero-padded microseconds first: name order is arrival order.
            name = "%d.M%06dP%dQ%06d.%s" % (now_us // 1000000, now_us % 1000000, os.getpid(),
                                            next(self.counter), self.hostname)
            tmp_path = os.path.join(self.maildir, "tmp", name)
            # Written in tmp/ and renamed, so a POP3 session never sees half a message.
            fd = os.open(tmp_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
            try:
                _write_all(fd, data)
                if os.geteuid() == 0:
                    os.fchown(fd, self.uid, self.gid)
            finally:
                os.close(fd)
            os.rename(tmp_path, os.path.join(self.maildir, "new", name))
            with open(self.journal, "a", encoding="utf-8", errors="surrogateescape") as j:
                j.write("%s\t%s\t%d\n" % (mail_from, ",".join(rcpts), len(content)))


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        written = os.write(fd, view)
        view = view[written:]


class Handler:
    def __init__(self, store):
        self.store = store

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        local = address.rsplit("@", 1)[0]
        if local.lower().startswith("reject"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        if local.lower().startswith("toobig"):
            return "552 5.3.4 Message size exceeds the limit for this recipient"
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        try:
            self.store.store(envelope.mail_from or "", envelope.rcpt_tos, envelope.original_content)
        except OSError as error:
            print("cannot store message: %s" % error, file=sys.stderr, flush=True)
            return "451 4.3.0 Cannot store the message"
        if any(r.rsplit("@", 1)[0].lower().startswith("slow") for r in envelope.rcpt_tos):
            await asyncio.sleep(SLOW_ANSWER_SECONDS)
        return "250 2.0.0 OK: queued"


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == self.user and auth_data.password == self.password)
        # handled=False makes aiosmtpd answer a refusal with 535 itself.
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)


class BoundController(Controller):
    """A Controller that serves on a socket bound beforehand to a free port.

    aiosmtpd binds by host and port and then connects to that port to check itself,
    which does not work with port 0; binding first gives the real port without a race.
    """

    def __init__(self, handler, sock, **kwargs):
        self.sock = sock
        super().__init__(handler, hostname="127.0.0.1", port=sock.getsockname()[1], **kwargs)

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.sock, ssl=self.ssl_context,
                                       backlog=128)


def listening_socket():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(128)
    return sock


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--uid", type=int, required=True)
    parser.add_argument("--gid", type=int, required=True)
    parser.add_argument("--journal", required=True)
    parser.add_argument("--ports-file", required=True)
    args = parser.parse_args()

    # aiosmtpd warns about its own use of a deprecated attribute after every login.
    logging.getLogger("mail.log").addFilter(lambda record: "login_data" not in record.getMessage())

    with open(args.password_file, encoding="utf-8") as f:
        password = f.read().strip()

    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(args.cert, args.key)

    store = MaildirStore(args.maildir, args.uid, args.gid, args.journal)
    handler = Handler(store)
    unauthenticated = dict(data_size_limit=DATA_SIZE_LIMIT, server_hostname="localhost", ident="ZELT test SMTP")
    common = dict(authenticator=Authenticator(args.user, password), **unauthenticated)
    # aiosmtpd reports session.ssl as false on an implicit-TLS port, so requiring TLS for AUTH
    # there would refuse AUTH on a connection that is TLS all the same.
    controllers = {
        "plain": BoundController(handler, listening_socket(), auth_require_tls=False, **common),
        "starttls": BoundController(handler, listening_socket(), tls_context=tls, auth_require_tls=True,
                                    **common),
        "smtps": BoundController(handler, listening_socket(), ssl_context=tls, auth_require_tls=False,
                                 **common),
        "noauth": BoundController(handler, listening_socket(), **unauthenticated),
    }

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    for controller in controllers.values():
        controller.start()
    ports = {name: c.port for name, c in controllers.items()}
    tmp = args.ports_file + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(ports, f)
    os.rename(tmp, args.ports_file)
    print("listening: %s" % ports, flush=True)

    while not stop.wait(1.0):
        pass
    for controller in controllers.values():
        controller.stop()
    print("stopped", flush=True)


if __name__ == "__main__":
    main()
