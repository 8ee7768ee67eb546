#!/usr/bin/env python3
"""An HTTP server for the cases a real server does not produce on demand.

It listens on 127.0.0.1 on a free port (printed as the first line of
standard output), optionally behind TLS, and answers by path:

  /bytes/N            200, Content-Length N, N bytes of a fixed pattern
  /nolength/N         200 without Content-Length, N bytes, then close
  /claim/N            Content-Length N, ten bytes, then close
  /short/N            Content-Length N, N // 2 bytes, then close
  /trickle/N          Content-Length N, one byte every 0.2 s
  /stall              the head, then nothing
  /hold               Content-Length 10, then nothing until /resume is asked
  /resume             lets a held reply send its ten bytes; 200 once they are sent
  /length/V[/V...]    a Content-Length field with each value V, twelve bytes, close
  /here/PORT          200 when this server listens on PORT, else 404
  /status/CODE[/N]    CODE with a short body (or N bytes without Content-Length)
  /echo               200, the request's head and its body (by its
                      Content-Length) as the body
  /auth/USER/PASS     401 with a Basic challenge unless the request carries
                      those credentials; then 200 with the request's head
  /redirect/K/TARGET  302 to /redirect/K-1/TARGET, and at K = 0 to TARGET
                      (TARGET is the rest of the path, "~" standing for "/"
                      and "!" for ":")
  /raw                a head with odd spacing and an empty field

A query is no part of the case.
"""
import os
import socketserver
import ssl
import sys
import threading
import time

PATTERN = bytes(range(256))
RESUME = threading.Event()
RESUMED = threading.Event()


def pattern(n):
    return (PATTERN * (n // 256 + 1))[:n]


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.settimeout(30)

    def head_bytes(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return None
            data += chunk
        head, self.rest = data.split(b"\r\n\r\n", 1)
        return head + b"\r\n\r\n"

    def body_bytes(self, head):
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        while len(self.rest) < length:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            self.rest += chunk
        return self.rest[:length]

    def reply(self, status, fields, body=b"", length=True):
        head = "HTTP/1.0 %d Status\r\n" % status
        if length:
            fields = fields + [("Content-Length", str(len(body)))]
        for name, value in fields:
            head += "%s: %s\r\n" % (name, value)
        self.request.sendall(head.encode() + b"\r\n" + body)

    def stream(self, status, n):
        """N pattern bytes without Content-Length, sent in pieces."""
        self.request.sendall(b"HTTP/1.0 %d Status\r\n\r\n" % status)
        piece = pattern(65536)
        try:
            while n > 0:
                self.request.sendall(piece[:min(n, len(piece))])
                n -= len(piece)
        except OSError:
            pass  # the client stopped reading

    def handle(self):
        head = self.head_bytes()
        if head is None:
            return
        target = head.split(b" ")[1]
        if target.startswith(b"http://"):  # a request through a proxy
            target = b"/" + target.split(b"/", 3)[3]
        parts = target.split(b"?")[0].decode("latin-1").split("/")[1:]
        name, args = parts[0], parts[1:]
        if name == "bytes":
            self.reply(200, [("Content-Type", "application/octet-stream")], pattern(int(args[0])))
        elif name == "nolength":
            self.stream(200, int(args[0]))
        elif name == "claim":
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %s\r\n\r\n0123456789" % args[0].encode())
        elif name == "short":
            n = int(args[0])
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % n + pattern(n // 2))
        elif name == "trickle":
            n = int(args[0])
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % n)
            for i in range(n):
                time.sleep(0.2)
                self.request.sendall(pattern(n)[i:i + 1])
        elif name == "stall":
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n")
            time.sleep(20)
        elif name == "hold":
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n")
            RESUME.wait(30)
            self.request.sendall(pattern(10))
            RESUMED.set()
        elif name == "resume":
            RESUME.set()
            RESUMED.wait(30)
            self.reply(200, [], b"resumed")
        elif name == "length":
            fields = "".join("Content-Length: %s\r\n" % value for value in args)
            self.request.sendall(b"HTTP/1.0 200 OK\r\n" + fields.encode() + b"\r\n" + pattern(12))
        elif name == "here":
            self.reply(200 if int(args[0]) == self.server.server_address[1] else 404, [], pattern(5))
        elif name == "status":
            if len(args) > 1:
                self.stream(int(args[0]), int(args[1]))
            else:
                self.reply(int(args[0]), [("Content-Type", "text/plain")], b"status body")
        elif name == "echo":
            self.reply(200, [("Content-Type", "text/plain")], head + self.body_bytes(head))
        elif name == "auth":
            import base64
            expected = b"Authorization: Basic " + base64.b64encode(("%s:%s" % (args[0], args[1])).encode())
            if expected in head.split(b"\r\n"):
                self.reply(200, [], head)
            else:
                self.reply(401, [("WWW-Authenticate", 'Basic realm="maps"')], b"denied")
        elif name == "redirect":
            k = int(args[0])
            target = "/".join(args[1:]).replace("~", "/").replace("!", ":")
            where = target if k == 0 else "/redirect/%d/%s" % (k - 1, "/".join(args[1:]))
            self.reply(302, [("Location", where)], b"moved")
        elif name == "raw":
            self.request.sendall(b"HTTP/1.0 200 Fine Thanks\r\nX-Odd:   spaced  value \r\nX-Empty:\r\n"
                                 b"Content-Length: 2\r\n\r\nok")
        else:
            self.reply(404, [], b"no such case")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def exit_with_parent():
    """Ends the server when the test that started it is gone."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(1)
    os._exit(0)


def main():
    threading.Thread(target=exit_with_parent, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
