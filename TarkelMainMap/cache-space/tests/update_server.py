#!/usr/bin/env python3
"""A loopback HTTP/1.0 server of update information files, good and bad, for
the update check's tests. Prints "port N" first. Every request's line,
User-Agent and Authorization header are kept; GET /requests answers them, one
request a line: "<request line>|<user agent>|<authorization or ->"."""
import base64
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer

DATE = "Mon, 02 Apr 2001 10:00:00 GMT"
GOOD = f'<?xml version="1.0"?><MapDataInfo><Last-Modified>{DATE}</Last-Modified></MapDataInfo>'.encode()
CREDENTIALS = "Basic " + base64.b64encode(b"viewer:temporary-key").decode()

# path -> (status, body, send Content-Length)
FILES = {
    "/ZDUpdate.xml": (200, GOOD, True),
    "/close-delimited.xml": (200, GOOD, False),
    "/shift-jis.xml": (200, ('<?xml version="1.0" encoding="Shift_JIS"?><MapDataInfo><Note>日付</Note>'
                             f'<Last-Modified>{DATE}</Last-Modified></MapDataInfo>').encode("cp932"), True),
    "/no-node.xml": (200, b"<MapDataInfo><Released>2001-04-02</Released></MapDataInfo>", True),
    "/no-comma.xml": (200, b"<MapDataInfo><Last-Modified>02 Apr 2001 10:00:00 GMT</Last-Modified></MapDataInfo>",
                      True),
    "/malformed.xml": (200, b"<MapDataInfo><Last-Modified>" + DATE.encode(), True),
    "/entity.xml": (200, b'<!DOCTYPE MapDataInfo [<!ENTITY d "' + DATE.encode() +
                    b'">]><MapDataInfo><Last-Modified>&d;</Last-Modified></MapDataInfo>', True),
    "/not-found.xml": (404, GOOD, True),
    "/empty.xml": (200, b"", True),
    "/large.xml": (200, GOOD[:-len("</MapDataInfo>")] + b"<!--" + b"x" * 70000 + b"--></MapDataInfo>", True),
    "/large-unsized.xml": (200, GOOD[:-len("</MapDataInfo>")] + b"<!--" + b"x" * 70000 + b"--></MapDataInfo>",
                           False),
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        auth = self.headers.get("Authorization")
        if self.path == "/requests":
            return self.answer(200, "".join(f"{line}\n" for line in self.server.requests).encode(), True)
        self.server.requests.append(f"{self.requestline}|{self.headers.get('User-Agent', '-')}|{auth or '-'}")
        if self.path.startswith("/private/"):
            if auth != CREDENTIALS:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="map"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            return self.answer(*FILES[self.path[len("/private"):]])
        status, body, sized = FILES.get(self.path, (404, b"", True))
        self.answer(status, body, sized)

    def answer(self, status, body, sized):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        if sized:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


def main():
    server = HTTPServer(("127.0.0.1", 0), Handler)
    server.requests = []
    print(f"port {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
