"""The stand-in over TLS, asked by urllib with the test CA as its only trust."""
import json
import ssl
import tempfile
import threading
import unittest
import urllib.error
import urllib.request
from pathlib import Path
from urllib.parse import quote

from loginsvc import Config, LoginServer, Service, make_test_certificates

ACCOUNTS = {
    "K1": {"password": "パス①&=", "lifetime": 600},
    "OLD": {"password": "x", "status": -12},
    "DOWN": {"password": "x", "http_status": 503},
}


class FakeClock:
    def __init__(self):
        self.now = 1000.0

    def __call__(self):
        return self.now


class LoginServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        ca, certificate, key = make_test_certificates(cls.folder.name)
        cls.context = ssl.create_default_context(cafile=str(ca))
        cls.clock = FakeClock()
        cls.log = Path(cls.folder.name) / "requests.log"
        cls.server = LoginServer(0, Service(Config({"accounts": ACCOUNTS}), cls.clock), "/cgi-bin",
                                 certificate, key, cls.log)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.folder.cleanup()

    def get(self, program, **query):
        """(HTTP status, reply lines) of one request."""
        text = "&".join(f"{name}={quote(value.encode('cp932'), safe='')}" for name, value in query.items())
        url = f"https://localhost:{self.server.server_address[1]}/cgi-bin/{program}?{text}"
        request = urllib.request.Request(url, headers={"User-Agent": "AuthCom"})
        try:
            with urllib.request.urlopen(request, context=self.context) as reply:
                return reply.status, reply.read().decode("cp932").split("\n")
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode("cp932").split("\n")

    def test_login_relogin_logout_withdraw_each_key(self):
        status, lines = self.get("login.cgi", access_key="K1", pwd="パス①&=")
        self.assertEqual((status, lines[0], lines[2], lines[3]), (200, "1", "600", ""))
        first = lines[1]
        status, lines = self.get("relogin.cgi", tmpkey=first)
        self.assertEqual((lines[0], lines[2]), ("1", "600"))
        second = lines[1]
        self.assertNotEqual(first, second)
        self.assertEqual(self.get("relogin.cgi", tmpkey=first)[1], ["-12", ""], "the first key is withdrawn")
        self.assertEqual(self.get("logout.cgi", tmpkey=second)[1], ["1", ""])
        self.assertEqual(self.get("logout.cgi", tmpkey=second)[1], ["-12", ""])
        logged = [json.loads(line) for line in self.log.read_text().splitlines()]
        self.assertIn({"target": "/cgi-bin/login.cgi?access_key=K1&pwd=%83p%83X%87%40%26%3D",
                       "user_agent": "AuthCom", "host": f"localhost:{self.server.server_address[1]}",
                       "cookie": None}, logged)

    def test_a_key_past_its_lifetime_is_refused(self):
        key = self.get("login.cgi", access_key="K1", pwd="パス①&=")[1][1]
        self.clock.now += 600
        self.assertEqual(self.get("relogin.cgi", tmpkey=key)[1], ["-12", ""])

    def test_login_statuses(self):
        cases = [
            ({"access_key": "", "pwd": "x"}, 200, "-5"),
            ({"access_key": "K1", "pwd": ""}, 200, "-6"),
            ({"access_key": "NOBODY", "pwd": "x"}, 200, "-8"),
            ({"access_key": "K1", "pwd": "パス"}, 200, "-10"),
            ({"access_key": "OLD", "pwd": "x"}, 200, "-12"),
            ({"access_key": "DOWN", "pwd": "x"}, 503, "1"),
        ]
        for query, http_status, status in cases:
            with self.subTest(query=query):
                got_http, lines = self.get("login.cgi", **query)
                self.assertEqual((got_http, lines[0]), (http_status, status))


if __name__ == "__main__":
    unittest.main()
