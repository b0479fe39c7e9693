#!/usr/bin/python3
"""Starts and stops the real mail servers the tests talk to.

    peers.py start RUN_DIR   stop leftovers, start Dovecot (POP3, POP3S), the aiosmtpd
                             peer (plain, STARTTLS, SMTPS) and smtp-sink on free ports of
                             127.0.0.1, check that each one answers, write RUN_DIR/peers.env
    peers.py stop RUN_DIR    stop whatever a start in RUN_DIR left running

The servers keep running in the background after "start" returns. Any failure is
reported with the peer's name and the tail of its log, and the exit status is non-zero,
so CTest fails the run instead of skipping the tests that need the peers.
"""

import grp
import hashlib
import json
import os
import poplib
import pwd
import re
import secrets
import shutil
import signal
import smtplib
import socket
import ssl
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # Debian's aiosmtpd is installed for this interpreter only
DOVECOT = "/usr/sbin/dovecot"
SMTP_SINK = "/usr/sbin/smtp-sink"
DH_FILE = "/usr/share/dovecot/dh.pem"
HOST = "localhost"  # the only name in the server certificate
USER = "zelt"
START_DEADLINE = 20.0
STOP_DEADLINE = 10.0
PORT_ATTEMPTS = 3  # a port picked as free may be taken before the server binds it


class PeerError(Exception):
    def __init__(self, peer, message, log=None):
        super().__init__(message)
        self.peer = peer
        self.log = log


def log_tail(path, lines=25):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return "(no log at %s)\n" % path


# --- processes ---------------------------------------------------------------------------

def proc_start_time(pid):
    """Start time of a process in clock ticks, or None when it does not exist."""
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii", errors="replace") as f:
            stat = f.read()
    except OSError:
        return None
    fields = stat[stat.rfind(")") + 2:].split()
    if fields[0] == "Z":
        return None
    return fields[19]


def session_members(sid):
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, encoding="ascii", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[3]) == sid and fields[0] != "Z":
            pids.append(int(entry))
    return pids


def write_pid_file(path, pid):
    # The start time guards against signalling an unrelated process that reused the pid.
    with open(path, "w", encoding="ascii") as f:
        f.write("%d %s\n" % (pid, proc_start_time(pid)))


def read_pid_file(path):
    try:
        with open(path, encoding="ascii") as f:
            parts = f.read().split()
    except OSError:
        return None
    if not parts or not parts[0].isdigit():
        return None
    pid = int(parts[0])
    started = proc_start_time(pid)
    if started is None or (len(parts) > 1 and parts[1] != started):
        return None
    return pid


def terminate(*pids):
    """Stops processes we started, each in its own session, and anything left in those sessions."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + STOP_DEADLINE
    while time.monotonic() < deadline:
        for pid in pids:
            reap(pid)
        if all(proc_start_time(pid) is None and not session_members(pid) for pid in pids):
            return
        time.sleep(0.05)
    for pid in pids:
        for member in session_members(pid):
            try:
                os.kill(member, signal.SIGKILL)
            except ProcessLookupError:
                pass
        reap(pid)


def reap(pid):
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


def spawn(args, log_path, pid_path):
    log = open(log_path, "ab")
    try:
        process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, close_fds=True)
    finally:
        log.close()
    write_pid_file(pid_path, process.pid)
    return process


# --- layout ------------------------------------------------------------------------------

class Layout:
    def __init__(self, run_dir):
        self.run = os.path.abspath(run_dir)
        j = lambda *p: os.path.join(self.run, *p)
        self.env = j("peers.env")
        self.marker = j(".zelt-peers-run")
        self.ca_pem, self.ca_key = j("ca.pem"), j("ca.key")
        self.server_pem, self.server_key = j("server.pem"), j("server.key")
        self.password_file = j("password")
        self.journal = j("smtp-journal.txt")
        self.mail_root = j("mail")
        self.home = j("mail", USER)
        self.maildir = j("mail", USER, "Maildir")
        self.dovecot_dir = j("dovecot")
        self.dovecot_conf = j("dovecot", "dovecot.conf")
        self.dovecot_users = j("dovecot", "users")
        self.dovecot_log = j("dovecot", "dovecot.log")
        self.dovecot_pid = j("dovecot.pid")
        self.smtp_log, self.smtp_pid, self.smtp_ports = j("smtp.log"), j("smtp.pid"), j("smtp-ports.json")
        self.sink_log, self.sink_pid = j("sink.log"), j("sink.pid")
        digest = hashlib.sha1(self.run.encode()).hexdigest()[:12]
        self.instance = "zelt-test-" + digest
        # Dovecot puts its UNIX sockets in base_dir; their paths must stay under the
        # 107-byte limit, so a deep build folder gets a short base_dir in /tmp instead.
        base = j("dovecot", "base")
        self.dovecot_base = base if len(base) <= 70 else "/tmp/zelt-dovecot-" + digest
        self.dovecot_state = j("dovecot", "state")


# --- stop --------------------------------------------------------------------------------

def stop(layout):
    try:
        os.unlink(layout.env)
    except FileNotFoundError:
        pass
    pids = []
    for pid_file in (os.path.join(layout.dovecot_base, "master.pid"), layout.dovecot_pid,
                     layout.smtp_pid, layout.sink_pid):
        pid = read_pid_file(pid_file)
        if pid is not None and pid not in pids:
            pids.append(pid)
    terminate(*pids)
    return pids


# --- start -------------------------------------------------------------------------------

def run_checked(peer, args, cwd):
    result = subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        raise PeerError(peer, "%s failed (exit %d):\n%s%s" % (" ".join(args), result.returncode,
                                                               result.stdout, result.stderr))


def make_certificates(layout):
    run = layout.run
    ext = os.path.join(run, "server.ext")
    with open(ext, "w", encoding="ascii") as f:
        f.write("basicConstraints = critical, CA:FALSE\n"
                "keyUsage = critical, digitalSignature, keyEncipherment\n"
                "extendedKeyUsage = serverAuth\n"
                "subjectAltName = DNS:localhost\n")
    run_checked("certificates", ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                                 "-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=ZELT Test CA",
                                 "-addext", "basicConstraints=critical,CA:TRUE",
                                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"], run)
    run_checked("certificates", ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key",
                                 "-out", "server.csr", "-subj", "/CN=ZELT test server"], run)
    run_checked("certificates", ["openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem",
                                 "-CAkey", "ca.key", "-CAcreateserial", "-days", "30", "-sha256",
                                 "-extfile", ext, "-out", "server.pem"], run)


def mail_identity():
    """The uid/gid owning the mailbox: Dovecot refuses root as a mail user."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    nobody = pwd.getpwnam("nobody")
    return nobody.pw_uid, nobody.pw_gid


def check_traversable(path):
    """Dovecot's unprivileged processes must reach the run folder; say so if they cannot."""
    if os.geteuid() != 0:
        return
    current = path
    while True:
        mode = os.stat(current).st_mode
        if not mode & 0o001:
            raise PeerError("dovecot", "folder %s is not searchable by others, so Dovecot's unprivileged "
                            "processes cannot reach %s (chmod o+x it, or build elsewhere)" % (current, path))
        parent = os.path.dirname(current)
        if parent == current:
            return
        current = parent


def prepare_mailbox(layout, uid, gid):
    for sub in ("new", "cur", "tmp"):
        os.makedirs(os.path.join(layout.maildir, sub), exist_ok=True)
    for path in (layout.home, layout.maildir, *(os.path.join(layout.maildir, s) for s in ("new", "cur", "tmp"))):
        os.chown(path, uid, gid)
        os.chmod(path, 0o700)
    os.chmod(layout.mail_root, 0o755)
    open(layout.journal, "w").close()


def free_ports(count):
    # Held open together so the same port is not handed out twice.
    socks = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            socks.append(s)
        return [s.getsockname()[1] for s in socks]
    finally:
        for s in socks:
            s.close()


def write_dovecot_config(layout, pop3_port, pop3s_port, uid, gid, password):
    with open(layout.dovecot_users, "w", encoding="utf-8") as f:
        f.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (USER, password, uid, gid, layout.home))
    # The auth process runs as the internal user and reads this file itself.
    os.chmod(layout.dovecot_users, 0o644)
    unprivileged = ""
    if os.geteuid() != 0:
        # Without root Dovecot cannot switch users, chroot or hand sockets to other groups.
        me = pwd.getpwuid(os.getuid()).pw_name
        group = grp.getgrgid(os.getgid()).gr_name
        unprivileged = ("default_login_user = %s\ndefault_internal_user = %s\ndefault_internal_group = %s\n"
                        % (me, me, group))
    # Tests try wrong passwords on purpose, many at once from 127.0.0.1: the growing per-address penalty
    # (up to 15 s before every login) would make later logins of other tests time out.
    anvil = "service anvil {\n%s  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n" % (
        "" if os.geteuid() == 0 else "  chroot =\n")
    conf = """# Written by tests/peers/peers.py for one test run.
instance_name = {instance}
base_dir = {base}
state_dir = {state}
log_path = {log}
protocols = pop3
listen = 127.0.0.1
{unprivileged}
{anvil}
disable_plaintext_auth = no
auth_mechanisms = plain login apop
auth_verbose = yes
# Tests try wrong passwords on purpose; the usual two-second penalty only slows them.
auth_failure_delay = 0
first_valid_uid = 1
first_valid_gid = 1
mail_location = maildir:{mail_root}/%u/Maildir

ssl = yes
ssl_cert = <{cert}
ssl_key = <{key}
ssl_dh = <{dh}

passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {users}
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {users}
}}

protocol pop3 {{
  mail_max_userip_connections = 100
}}

service pop3-login {{
  {login_chroot}
  inet_listener pop3 {{
    port = {pop3}
  }}
  inet_listener pop3s {{
    port = {pop3s}
    ssl = yes
  }}
}}
""".format(instance=layout.instance, base=layout.dovecot_base, state=layout.dovecot_state,
           log=layout.dovecot_log, unprivileged=unprivileged, anvil=anvil, mail_root=layout.mail_root,
           cert=layout.server_pem, key=layout.server_key, dh=DH_FILE, users=layout.dovecot_users,
           pop3=pop3_port, pop3s=pop3s_port, login_chroot="" if os.geteuid() == 0 else "chroot =")
    with open(layout.dovecot_conf, "w", encoding="utf-8") as f:
        f.write(conf)


def tls_context(layout):
    context = ssl.create_default_context(cafile=layout.ca_pem)
    context.check_hostname = True
    return context


class NotYet(Exception):
    """The peer is still starting; try again."""


RETRYABLE = (NotYet, ConnectionRefusedError, ConnectionResetError, ConnectionAbortedError, socket.timeout, EOFError)


def wait_until(peer, process, log, check, log_offset=None):
    """Calls check() until it succeeds; fails early when the process dies or, given the
    offset where this attempt's log begins, when it reports its port taken (Dovecot would
    keep retrying for seconds)."""
    deadline = time.monotonic() + START_DEADLINE
    while True:
        if process.poll() is not None:
            raise PeerError(peer, "exited with status %d while starting" % process.returncode, log)
        if log_offset is not None and port_in_use(log, log_offset):
            raise PeerError(peer, "its port is already in use", log)
        try:
            return check()
        except RETRYABLE as error:
            last = error
        except (OSError, ssl.SSLError, poplib.error_proto, smtplib.SMTPException) as error:
            raise PeerError(peer, "answers, but wrongly: %s: %s" % (type(error).__name__, error), log)
        if time.monotonic() > deadline:
            raise PeerError(peer, "no answer within %.0f s (last: %s: %s)"
                            % (START_DEADLINE, type(last).__name__, last), log)
        time.sleep(0.1)


APOP_STAMP = re.compile(rb"<[^<>@]+@[^<>]+>")


def check_pop3(layout, port, password, implicit_tls):
    if implicit_tls:
        pop = poplib.POP3_SSL(HOST, port, timeout=5, context=tls_context(layout))
    else:
        pop = poplib.POP3(HOST, port, timeout=5)
    try:
        welcome = pop.getwelcome()
        if not APOP_STAMP.search(welcome):
            raise poplib.error_proto("greeting without an APOP timestamp: %r" % welcome)
        if not implicit_tls:
            pop.stls(context=tls_context(layout))
        # A real login proves the password file, the mail user and the Maildir permissions.
        pop.apop(USER, password)
        pop.stat()
    finally:
        try:
            pop.quit()
        except (OSError, poplib.error_proto):
            pop.close()


def check_smtp(layout, port, password, mode):
    if mode == "smtps":
        client = smtplib.SMTP_SSL(HOST, port, timeout=5, context=tls_context(layout))
    else:
        client = smtplib.SMTP(HOST, port, timeout=5)
    try:
        client.ehlo()
        if mode == "starttls":
            client.starttls(context=tls_context(layout))
            client.ehlo()
        elif mode in ("plain", "noauth") and client.has_extn("starttls"):
            raise smtplib.SMTPException("the %s port offers STARTTLS" % mode)
        if mode == "noauth":
            if client.has_extn("auth"):
                raise smtplib.SMTPException("the noauth port offers AUTH")
        else:
            client.login(USER, password)
    finally:
        try:
            client.quit()
        except (OSError, smtplib.SMTPException):
            client.close()


def check_sink(port):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        greeting = s.recv(512)
        if not greeting.startswith(b"220"):
            raise OSError("unexpected greeting %r" % greeting)
        s.sendall(b"QUIT\r\n")


def log_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def port_in_use(log, offset):
    """Whether the attempt that began logging at offset failed to bind its port."""
    try:
        with open(log, "rb") as f:
            f.seek(offset)
            return b"in use" in f.read().lower()
    except OSError:
        return False


def start_dovecot(layout, uid, gid, password):
    check_traversable(layout.mail_root)
    for attempt in range(PORT_ATTEMPTS):
        pop3, pop3s = free_ports(2)
        write_dovecot_config(layout, pop3, pop3s, uid, gid, password)
        offset = log_size(layout.dovecot_log)
        process = spawn([DOVECOT, "-F", "-c", layout.dovecot_conf], layout.dovecot_log, layout.dovecot_pid)
        try:
            wait_until("dovecot POP3 (port %d)" % pop3, process, layout.dovecot_log,
                       lambda: check_pop3(layout, pop3, password, False), offset)
            wait_until("dovecot POP3S (port %d)" % pop3s, process, layout.dovecot_log,
                       lambda: check_pop3(layout, pop3s, password, True), offset)
            return pop3, pop3s
        except PeerError:
            terminate(process.pid)
            if attempt + 1 < PORT_ATTEMPTS and port_in_use(layout.dovecot_log, offset):
                continue
            raise


def start_smtp(layout, uid, gid, password):
    try:
        os.unlink(layout.smtp_ports)
    except FileNotFoundError:
        pass
    process = spawn([PYTHON, os.path.join(HERE, "smtp_server.py"),
                     "--cert", layout.server_pem, "--key", layout.server_key, "--user", USER,
                     "--password-file", layout.password_file, "--maildir", layout.maildir,
                     "--uid", str(uid), "--gid", str(gid), "--journal", layout.journal,
                     "--ports-file", layout.smtp_ports], layout.smtp_log, layout.smtp_pid)

    def ports_written():
        try:
            with open(layout.smtp_ports, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            raise NotYet("listeners not up yet")

    try:
        ports = wait_until("aiosmtpd", process, layout.smtp_log, ports_written)
        for mode in ("plain", "starttls", "smtps", "noauth"):
            wait_until("aiosmtpd %s (port %d)" % (mode, ports[mode]), process, layout.smtp_log,
                       lambda: check_smtp(layout, ports[mode], password, mode))
        return ports
    except PeerError:
        terminate(process.pid)
        raise


def start_sink(layout):
    for attempt in range(PORT_ATTEMPTS):
        (port,) = free_ports(1)
        args = [SMTP_SINK]
        if os.geteuid() == 0:
            args += ["-u", "nobody"]
        # A deep backlog and many sessions: benchmarks push many messages as fast as they can.
        args += ["-4", "-m", "1000", "127.0.0.1:%d" % port, "1000"]
        offset = log_size(layout.sink_log)
        process = spawn(args, layout.sink_log, layout.sink_pid)
        try:
            wait_until("smtp-sink (port %d)" % port, process, layout.sink_log, lambda: check_sink(port),
                       offset)
            return port
        except PeerError:
            terminate(process.pid)
            if attempt + 1 < PORT_ATTEMPTS and port_in_use(layout.sink_log, offset):
                continue
            raise


def start(layout):
    stopped = stop(layout)
    if stopped:
        print("stopped leftovers of an earlier run: pids %s" % stopped)
    # A clean folder per run: certificates, mailbox, logs and journal all start fresh. Only a
    # folder this script made is emptied, so a mistyped RUN_DIR cannot wipe anything else.
    if os.path.isdir(layout.run):
        made_here = os.path.exists(layout.marker) or (os.path.exists(layout.ca_pem)
                                                      and os.path.isdir(layout.dovecot_dir))
        if os.listdir(layout.run) and not made_here:
            raise PeerError("run folder", "%s is not empty and was not made by peers.py; "
                                          "refusing to clear it" % layout.run)
        shutil.rmtree(layout.run)
    if layout.dovecot_base.startswith("/tmp/") and os.path.isdir(layout.dovecot_base):
        shutil.rmtree(layout.dovecot_base)
    os.makedirs(layout.dovecot_state, exist_ok=True)
    open(layout.marker, "w").close()
    os.chmod(layout.run, 0o755)
    os.chmod(layout.dovecot_dir, 0o755)

    uid, gid = mail_identity()
    password = "pw-" + secrets.token_hex(8)
    with open(layout.password_file, "w", encoding="ascii") as f:
        f.write(password + "\n")
    os.chmod(layout.password_file, 0o600)

    make_certificates(layout)
    prepare_mailbox(layout, uid, gid)
    pop3, pop3s = start_dovecot(layout, uid, gid, password)
    smtp = start_smtp(layout, uid, gid, password)
    sink = start_sink(layout)

    values = [
        ("POP3_PORT", pop3), ("POP3S_PORT", pop3s),
        ("SMTP_PLAIN_PORT", smtp["plain"]), ("SMTP_STARTTLS_PORT", smtp["starttls"]),
        ("SMTPS_PORT", smtp["smtps"]), ("SMTP_NOAUTH_PORT", smtp["noauth"]), ("SINK_PORT", sink),
        ("HOST", HOST), ("CA_FILE", layout.ca_pem), ("USER", USER), ("PASSWORD", password),
        ("MAILDIR", layout.maildir), ("SMTP_JOURNAL", layout.journal), ("RUN_DIR", layout.run),
        ("MAIL_UID", uid), ("MAIL_GID", gid),
    ]
    tmp = layout.env + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.writelines("%s=%s\n" % item for item in values)
    os.rename(tmp, layout.env)
    print("mail peers running: POP3 %d, POP3S %d, SMTP plain %d, STARTTLS %d, SMTPS %d, sink %d"
          % (pop3, pop3s, smtp["plain"], smtp["starttls"], smtp["smtps"], sink))
    print("environment: %s" % layout.env)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("start", "stop"):
        print("usage: %s start|stop RUN_DIR" % argv[0], file=sys.stderr)
        return 2
    layout = Layout(argv[2])
    if argv[1] == "stop":
        stopped = stop(layout)
        print("mail peers stopped: pids %s" % stopped if stopped else "no mail peers were running")
        return 0
    try:
        start(layout)
        return 0
    except PeerError as error:
        print("mail peer failed to start: %s: %s" % (error.peer, error), file=sys.stderr)
        if error.log:
            print("--- last lines of %s ---\n%s" % (error.log, log_tail(error.log)), file=sys.stderr)
    except (OSError, subprocess.SubprocessError, KeyError) as error:
        print("mail peers failed to start: %s: %s" % (type(error).__name__, error), file=sys.stderr)
    # Leave nothing half-started behind.
    stop(layout)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
