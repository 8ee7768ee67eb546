#!/usr/bin/env python3
"""A map server stand-in for the loader's tests.

Usage: loader_server.py FOLDER

Listens on a free loopback port (printed as the first line of standard
output) and answers GET and HEAD for /NAME from FOLDER/NAME.json:

  {"body": "text", "get": 200, "head": 200,
   "last_modified": <epoch seconds or null>, "expires": <epoch seconds or null>}

with Last-Modified and Expires written by email.utils. A missing file is
404. Every request is appended to FOLDER/requests.log as "METHOD /NAME".
A client that drops its connection mid-reply (a loader killed by a test) is
not reported.

A request for /NAME?hold is held before its answer: the server creates
FOLDER/NAME.arrived, then answers once FOLDER/NAME.release exists (or after
a minute), so a test can act while exactly that request is in progress.
"""
import email.utils
import http.server
import json
import os
import sys
import time

HOLD_LIMIT = 60  # seconds a held request waits for its release at most


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, with_body):
        folder = self.server.folder
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(f"{self.command} {self.path}\n")
        name, _, query = self.path.lstrip("/").partition("?")
        path = os.path.join(folder, name + ".json")
        if query == "hold" and "/" not in name:
            self.hold(os.path.join(folder, name))
        if "/" in name or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path) as f:
            resource = json.load(f)
        body = resource.get("body", "").encode()
        self.send_response(resource.get("get" if with_body else "head", 200))
        for field, key in (("Last-Modified", "last_modified"), ("Expires", "expires")):
            if resource.get(key) is not None:
                self.send_header(field, email.utils.formatdate(resource[key], usegmt=True))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def hold(self, stem):
        open(stem + ".arrived", "w").close()
        deadline = time.monotonic() + HOLD_LIMIT
        while not os.path.exists(stem + ".release") and time.monotonic() < deadline:
            time.sleep(0.01)

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    server.folder = sys.argv[1]
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
