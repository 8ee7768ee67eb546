"""The search program on loopback: a POST of a query to a path ending in "searchspot.cgi" gets a
POIX document of the places found (searchsvc.search), a malformed query 400, any other path 404."""
import argparse
import http.server
import sys

from . import places, poix, search
from .query import BadQuery, parse_body

MAX_BODY = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    def _reply(self, status, body=b"", content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        if not self.path.split("?")[0].endswith("/searchspot.cgi"):
            return self._reply(404)
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            return self._reply(411)
        if not 0 <= length <= MAX_BODY:
            return self._reply(413)
        try:
            query = parse_body(self.rfile.read(length))
        except BadQuery as error:
            return self._reply(400, str(error).encode("utf-8"))
        self._reply(200, poix.document(search.find(query)), "text/xml; charset=Shift_JIS")

    def do_GET(self):
        self._reply(405)

    def log_message(self, *args):
        pass


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0, help="0 takes a free port")
    args = parser.parse_args(argv)
    places.load()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0
