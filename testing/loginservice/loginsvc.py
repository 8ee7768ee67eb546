"""The login service stand-in: login, relogin and logout programs on loopback.

Every program answers HTTP GET with a short text reply in the Japanese code
page (cp932), lines ended by LF:

  <status>              every reply
  <temporary key>       login and relogin, status 1 only
  <lifetime>            login and relogin, status 1 only, in seconds

  <cgi>/login.cgi?access_key=K&pwd=P   1 with a new temporary key when K is an
                                       account and P its password
  <cgi>/relogin.cgi?tmpkey=T           1 with a new key (T is withdrawn) when T
                                       is a live key
  <cgi>/logout.cgi?tmpkey=T            1 when T is a live key (withdrawn)

Statuses: -5 no access key, -6 no password, -8 unknown access key, -10 wrong
password, -12 a temporary key that is unknown, withdrawn or past its
lifetime; an account may force any status of its own (see Config).
Query values are percent-decoded and read as cp932.
"""
import json
import os
import secrets
import ssl
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qsl, urlsplit

SUCCESS = 1
NO_ACCESS_KEY = -5
NO_PASSWORD = -6
UNKNOWN_ACCESS_KEY = -8
WRONG_PASSWORD = -10
KEY_EXPIRED = -12

DEFAULT_LIFETIME = 3600


class Account:
    """One access key. Options (all but the password may be left out):

    password      the password that logs in
    status        a status every login of this key answers instead (-3, -11,
                  -12, ... as the service would)
    lifetime      seconds the temporary keys of this key live
    http_status   the HTTP status of every reply about this key (the body is
                  the usual one)
    stall         true: replies announce their length, then send nothing
    """

    def __init__(self, key, options, default_lifetime):
        self.key = key
        self.password = options.get("password", "")
        self.status = options.get("status")
        self.lifetime = int(options.get("lifetime", default_lifetime))
        self.http_status = int(options.get("http_status", 200))
        self.stall = bool(options.get("stall", False))


class Config:
    """The accounts and the default lifetime, from a dict shaped like
    {"lifetime": 3600, "accounts": {"KEY": {"password": "..."}}}."""

    def __init__(self, data=None):
        data = data or {}
        self.lifetime = int(data.get("lifetime", DEFAULT_LIFETIME))
        self.accounts = {key: Account(key, options, self.lifetime)
                         for key, options in data.get("accounts", {}).items()}

    @classmethod
    def load(cls, path):
        with open(path, encoding="utf-8") as f:
            return cls(json.load(f))


class Service:
    """The programs' logic and the live temporary keys; thread-safe."""

    def __init__(self, config, clock=time.monotonic):
        self.config = config
        self.clock = clock
        self.lock = threading.Lock()
        self.live = {}  # temporary key -> (account, expiry)

    def _issue(self, account):
        key = "T" + secrets.token_hex(16)
        self.live[key] = (account, self.clock() + account.lifetime)
        return [SUCCESS, key, account.lifetime]

    def _take(self, tmpkey):
        """The account of a live key, withdrawing the key; None otherwise."""
        entry = self.live.pop(tmpkey, None)
        if entry is None or entry[1] <= self.clock():
            return None
        return entry[0]

    def answer(self, program, query):
        """The reply lines of a program and the account the request is about
        (None when it names none); None for an unknown program."""
        with self.lock:
            if program == "login.cgi":
                key = query.get("access_key", "")
                return self._login(key, query.get("pwd", "")), self.config.accounts.get(key)
            if program not in ("relogin.cgi", "logout.cgi"):
                return None
            account = self._take(query.get("tmpkey", ""))
            if account is None:
                return [KEY_EXPIRED], None
            return (self._issue(account) if program == "relogin.cgi" else [SUCCESS]), account

    def _login(self, key, password):
        if not key:
            return [NO_ACCESS_KEY]
        if not password:
            return [NO_PASSWORD]
        account = self.config.accounts.get(key)
        if account is None:
            return [UNKNOWN_ACCESS_KEY]
        if account.status is not None:
            return [int(account.status)]
        if password != account.password:
            return [WRONG_PASSWORD]
        return self._issue(account)


def reply_body(lines):
    return "".join(f"{line}\n" for line in lines).encode("cp932")


class Handler(BaseHTTPRequestHandler):
    server_version = "LoginStandIn/1.0"

    def log_message(self, format, *args):
        pass  # the request log is the record

    def do_GET(self):
        server = self.server
        server.record(self)
        parts = urlsplit(self.path)
        folder, _, program = parts.path.rpartition("/")
        try:
            query = dict(parse_qsl(parts.query, keep_blank_values=True, encoding="cp932", errors="strict"))
        except UnicodeDecodeError:
            query = None
        if folder != server.cgi_path or query is None:
            return self.send_error(404 if query is not None else 400)
        answer = server.service.answer(program, query)
        if answer is None:
            return self.send_error(404)
        lines, account = answer
        body = reply_body(lines)
        self.send_response(account.http_status if account else 200)
        self.send_header("Content-Type", "text/plain; charset=Shift_JIS")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Set-Cookie", "session=stand-in; Path=/")
        self.end_headers()
        if account and account.stall:
            self.wfile.flush()
            server.stalled.wait()
            return
        self.wfile.write(body)


class LoginServer(ThreadingHTTPServer):
    """Serves on 127.0.0.1, behind TLS when given a certificate chain and key.
    The TLS handshake runs on the request's own thread, so a client that
    never completes one holds up nobody else."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, service, cgi_path="/cgi-bin", certificate=None, key=None, log_path=None):
        super().__init__(("127.0.0.1", port), Handler)
        self.service = service
        self.cgi_path = cgi_path
        self.tls = None
        if certificate:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(certificate, key)
        self.log_path = log_path
        self.log_lock = threading.Lock()
        self.stalled = threading.Event()  # set on close: stalled replies end

    def record(self, handler):
        """Appends the request to the log before it is answered, so the log
        holds it once the client has its reply."""
        if not self.log_path:
            return
        line = json.dumps({"target": handler.path, "user_agent": handler.headers.get("User-Agent"),
                           "host": handler.headers.get("Host"), "cookie": handler.headers.get("Cookie")},
                          sort_keys=True)
        with self.log_lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def finish_request(self, request, client_address):
        if self.tls:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return  # the client refused the certificate, or went away
        try:
            self.RequestHandlerClass(request, client_address, self)
        finally:
            if self.tls:
                request.close()

    def handle_error(self, request, client_address):
        pass  # a client that hangs up mid-reply is a case tests make on purpose

    def server_close(self):
        self.stalled.set()
        super().server_close()


def make_test_certificates(folder):
    """A CA and a certificate for "localhost" signed by it, made by openssl
    in `folder`: returns the paths (ca, certificate, key)."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    ca, ca_key = folder / "ca.pem", folder / "ca.key"
    certificate, key, request = folder / "server.pem", folder / "server.key", folder / "server.csr"
    extensions = folder / "server.ext"
    extensions.write_text("subjectAltName=DNS:localhost\n")

    def openssl(*args):
        subprocess.run(["openssl", *map(str, args)], check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=Login Test CA")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", certificate,
            "-days", "2", "-extfile", extensions)
    os.chmod(key, 0o600)
    return ca, certificate, key
