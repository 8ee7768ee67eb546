"""The search stand-in: reading queries as the search client writes them, and finding real places
in the open data."""
import http.client
import threading
import unittest
import xml.etree.ElementTree as ET
from http.server import ThreadingHTTPServer
from urllib.parse import quote_from_bytes

from searchsvc import search
from searchsvc.query import BadQuery, iso2022_to_text, parse_body
from searchsvc.server import Handler


def escaped(text):
    """A value as the client escapes a kanji text: ISO-2022-JP, every byte escaped."""
    return "".join("%%%02X" % b for b in text.encode("iso2022_jp"))


def document(body):
    """The reply's tree; Python's parser reads no Shift_JIS, so the text is decoded first."""
    return ET.fromstring(body.decode("cp932").replace('encoding="Shift_JIS"', 'encoding="UTF-8"').encode("utf-8"))


def found(body):
    return [(p.name, p.address, p.postal) for p in search.find(parse_body(body.encode("ascii")))]


class QueryTest(unittest.TestCase):
    def test_every_jis_character_comes_back(self):
        for lead in range(0x81, 0xF0):
            for trail in range(0x40, 0xFD):
                try:
                    text = bytes((lead, trail)).decode("cp932")
                    jis = text.encode("iso2022_jp")
                except (UnicodeDecodeError, UnicodeEncodeError):
                    continue
                self.assertEqual(iso2022_to_text(jis), text)
        # Half-width kana stay single bytes of code page 932.
        self.assertEqual(iso2022_to_text(b"\x1b$B4A\x1b(B\xb6\xc5a"), "漢ｶﾅa")

    def test_fields_of_a_body(self):
        query = parse_body(b"?App=ZendraNet1&SbmtPB=SRCH_NAME&Name=%1B%24%42%45%6C%35%7E%1B%28%42&PrfCd=13"
                           b"&MAP=E139.42.53.0N35.37.47.0&Radius=1.5&RtnNum=20&DataSrc=ZUM_ALL&OutForm=POIX")
        self.assertEqual((query.kind, query.fields["Name"], query.fields["PrfCd"]), ("SRCH_NAME", "東京", "13"))
        self.assertEqual((query.centre, query.radius_km, query.limit), ((128761088, 32836352), 1.5, 20))
        self.assertEqual(parse_body(b"?MAP=W1.0.0.5S0.0.1.0").centre, (-(3600 * 256 + 128), -256))

    def test_malformed_bodies(self):
        for body in (b"?MAP=E139N35", b"?Radius=far", b"?RtnNum=-1", b"?Name=%1B%24%42%45", b"?Name=%1B%24%42%7F%21"):
            with self.subTest(body=body), self.assertRaises(BadQuery):
                parse_body(body)


class FindTest(unittest.TestCase):
    def test_each_kind_finds_the_real_place(self):
        cases = [
            ("?SbmtPB=SRCH_NAME&Name=" + escaped("新宿区"), ("新宿区", "東京都新宿区", "")),
            ("?SbmtPB=SRCH_NAME&Name=" + escaped("札幌"), ("札幌市", "北海道札幌市", "")),
            ("?SbmtPB=SRCH_ZIP&POSTAL=1000005", ("丸の内", "東京都千代田区丸の内", "1000005")),
            ("?SbmtPB=SRCH_NAMEY&NmYm=" + escaped("サッポロ"), ("札幌市", "北海道札幌市", "")),
            ("?SbmtPB=SRCH_NAMEY&NmYm=" + escaped("トーキョー"), ("東京都", "東京都", "")),
            ("?SbmtPB=SRCH_ADR&Address=" + escaped("千代田区丸の内"), ("丸の内", "東京都千代田区丸の内", "1000005")),
        ]
        for body, first in cases:
            with self.subTest(body=body):
                self.assertEqual(found(body)[0], first)

    def test_around_a_point_nearest_first_within_the_radius(self):
        # Shinjuku ward's position, 5 km around.
        around = found("?MAP=E139.42.13.1N35.41.37.5&Radius=5.0")
        self.assertEqual(around[0][0], "新宿区")
        self.assertIn("渋谷区", [name for name, _, _ in around])
        self.assertNotIn("八王子市", [name for name, _, _ in around])
        self.assertEqual(found("?MAP=E150.0.0.0N30.0.0.0&Radius=5.0"), [])  # open sea

    def test_limits_filters_and_nothing_found(self):
        self.assertEqual(len(found("?SbmtPB=SRCH_NAME&Name=" + escaped("町") + "&RtnNum=7")), 7)
        self.assertEqual({a[:3] for _, a, _ in found("?SbmtPB=SRCH_NAME&Name=" + escaped("中央区") + "&PrfCd=0027")},
                         {"大阪府"})
        for body in ("?SbmtPB=SRCH_TEL&Tel=0312345678", "?SbmtPB=SRCH_ZIP&POSTAL=0000000", "?RtnNum=10",
                     "?SbmtPB=SRCH_NAME&Name=" + escaped("無い場所名")):
            with self.subTest(body=body):
                self.assertEqual(found(body), [])


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def post(self, path, body):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1])
        connection.request("POST", path, body, {"Content-Type": "application/x-www-form-urlencoded"})
        reply = connection.getresponse()
        return reply.status, reply.read()

    def test_replies(self):
        status, body = self.post("/Zendra/srch-bin/searchspot.cgi", "?App=ZendraNet1&SbmtPB=SRCH_ZIP&POSTAL=1000005")
        self.assertEqual(status, 200)
        root = document(body)
        poi = root.find("poi")
        self.assertEqual(poi.findtext("name/nb"), "丸の内")
        self.assertEqual(poi.findtext("address"), "〒100-0005 東京都千代田区丸の内")
        self.assertAlmostEqual(float(poi.findtext("point/pos/lat")), 35.69, places=1)
        self.assertEqual(self.post("/other.cgi", "?App=x")[0], 404)
        self.assertEqual(self.post("/searchspot.cgi", "?MAP=nowhere")[0], 400)
        # Names are escaped in the document.
        status, body = self.post("/searchspot.cgi", "?SbmtPB=SRCH_NAME&Name=" + escaped("ヶ") + "&RtnNum=3")
        self.assertEqual(status, 200)
        self.assertEqual(len(document(body).findall("poi")), 3)


if __name__ == "__main__":
    unittest.main()
