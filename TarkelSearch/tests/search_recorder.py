#!/usr/bin/env python3
"""A search program for tests: listens on 127.0.0.1 on a free port (printed
as "port N" first), answers a POST to a path ending in "/ok" with a POIX
document (Shift_JIS) that repeats what it received, and anything else with
404."""
import http.server
import sys
from xml.sax.saxutils import escape


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("latin-1")
        if not self.path.endswith("/ok"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        reply = ('<?xml version="1.0" encoding="Shift_JIS"?>\n<poix><poi><name>東京駅</name>'
                 "<body>%s</body><type>%s</type><auth>%s</auth></poi></poix>\n" % (
                     escape(body), escape(self.headers.get("Content-Type", "")),
                     escape(self.headers.get("Authorization", "none")))).encode("cp932")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print("port %d" % server.server_address[1], flush=True)
server.serve_forever()
