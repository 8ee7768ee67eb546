#!/usr/bin/env python3
"""Starts the login service stand-in on 127.0.0.1 (see loginsvc.py for the
programs and their replies). Prints "port N" as its first line, then serves
until it is stopped or the process that started it ends."""
import argparse
import os
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from loginsvc import Config, LoginServer, Service, make_test_certificates  # noqa: E402


def exit_with_parent():
    """Ends the server when the program that started it is gone."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(1)
    os._exit(0)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--config", help="JSON file with the accounts and the default lifetime")
    parser.add_argument("--cgi-path", default="/cgi-bin", help="the folder of the three programs")
    parser.add_argument("--cert", help="certificate chain (PEM): serve over TLS")
    parser.add_argument("--key", help="private key (PEM) of --cert")
    parser.add_argument("--log", help="append one JSON line per request to this file")
    parser.add_argument("--make-test-ca", metavar="FOLDER",
                        help="write a test CA and a localhost certificate signed by it into FOLDER, then exit")
    args = parser.parse_args(argv)
    if args.make_test_ca:
        for path in make_test_certificates(args.make_test_ca):
            print(path)
        return 0
    config = Config.load(args.config) if args.config else Config()
    server = LoginServer(args.port, Service(config), args.cgi_path, args.cert, args.key, args.log)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print(f"port {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
