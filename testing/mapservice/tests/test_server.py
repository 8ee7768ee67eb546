"""The HTTP server on loopback, fetched as the viewer's loader fetches it."""
import json
import subprocess
import sys
import threading
import unittest
import urllib.error
import urllib.request
from xml.etree import ElementTree

from pathlib import Path

from mapsvc.division import PREFECTURES
from mapsvc.mesh import MeshKey, compute_mesh_key, mesh_key_origin, unit_query
from mapsvc.scramble import HEADER_LENGTH, load_constants
from mapsvc.server import PREFIX, MapServer
from tests.test_scramble import viewer_descramble
from tests.unit_reader import Reader, read_unit

LAST_MODIFIED = "Tue, 01 Dec 2026 00:00:00 GMT"
REAL_SCALES = (781, 1562, 3125, 6250, 12500, 25000, 50000, 100000, 200000, 400000, 800000, 1600000, 3200000,
               6400000)


def codes(lon, lat):
    return int(lon * 1024), int(lat * 1536)


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = MapServer(0)
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()
        cls.base = cls.server.base_url

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def fetch(self, path, method="GET", headers=None):
        """(status, headers, body) without raising for error statuses."""
        request = urllib.request.Request(self.base + path, method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=30) as reply:
                return reply.status, reply.headers, reply.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def test_unit_reply_unscrambles_to_what_it_describes(self):
        query = unit_query(*codes(139.767, 35.681), 25000)
        status, headers, body = self.fetch("GetDisp.cgi?" + query)
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "application/octet-stream")
        self.assertEqual(int(headers["Content-Length"]), len(body))
        self.assertEqual(headers["Last-Modified"], LAST_MODIFIED)
        status, _, text = self.fetch("GetDisp.json?" + query)
        self.assertEqual(status, 200)
        description = json.loads(text)
        plain = viewer_descramble(body, load_constants())
        self.assertEqual(plain.hex(), description["unit"]["plain"])
        groups = read_unit(plain)
        self.assertEqual([[r["code"] for r in g] for g in groups],
                         [[r["code"] for r in g] for g in description["groups"]])

    def test_a_unit_without_records_is_padded_to_the_header_length(self):
        key = MeshKey(543724, 3, 0, 6)  # mountains of central Honshu: land and nothing else
        status, _, body = self.fetch("GetDisp.cgi?Type=base&" + key.query())
        self.assertEqual(status, 200)
        self.assertEqual(len(body), HEADER_LENGTH)
        self.assertEqual(read_unit(viewer_descramble(body, load_constants())), [])

    def test_about_text_credits_the_data(self):
        status, headers, body = self.fetch("about.txt")
        self.assertEqual((status, headers["Content-Type"]), (200, "text/plain; charset=utf-8"))
        self.assertIn("© OpenStreetMap contributors", body.decode("utf-8"))
        self.assertIn("Natural Earth", body.decode("utf-8"))

    def test_update_file_names_the_data_date(self):
        root = self.base[:-len(PREFIX)]
        with urllib.request.urlopen(root + "/ZDUpdate.xml") as reply:
            document = ElementTree.fromstring(reply.read())
        self.assertEqual(document.tag, "MapDataInfo")
        self.assertEqual(document.findtext("Last-Modified"), LAST_MODIFIED)

    def test_head_and_conditional_requests(self):
        path = "GetDisp.cgi?" + unit_query(*codes(135.5, 34.69), 3125)
        status, headers, body = self.fetch(path, "HEAD")
        self.assertEqual((status, body, headers["Last-Modified"]), (200, b"", LAST_MODIFIED))
        self.assertGreater(int(headers["Content-Length"]), 5)
        cases = [(LAST_MODIFIED, 304), ("Wed, 02 Dec 2026 08:00:00 GMT", 304), ("Mon, 30 Nov 2026 23:59:59 GMT", 200),
                 ("not a date", 200)]
        for since, expected in cases:
            with self.subTest(since):
                status, headers, body = self.fetch(path, headers={"If-Modified-Since": since})
                self.assertEqual(status, expected)
                self.assertEqual(headers["Last-Modified"], LAST_MODIFIED)
                self.assertEqual(len(body) > 0, expected == 200)

    def test_errors(self):
        cases = [
            ("open sea at a detailed scale", "GetDisp.cgi?" + unit_query(*codes(145.0, 30.0), 25000), 404),
            ("city type for base data", "GetDisp.cgi?Type=city&MeshCode=533946&ScaleID=5&Xpos=0&Ypos=0", 404),
            ("unit west of the grid", "GetDisp.cgi?Type=base&MeshCode=0&ScaleID=5&Xpos=0&Ypos=0", 404),
            ("unknown program", "GetMap.cgi?MeshCode=533946&ScaleID=7&Xpos=0&Ypos=0", 404),
            ("missing field", "GetScaleMask.cgi?MeshCode=533946&ScaleID=7", 400),
            ("column outside the mesh", "GetDisp.cgi?Type=base&MeshCode=533946&ScaleID=5&Xpos=4&Ypos=0", 400),
            ("no such type", "GetDisp.cgi?Type=town&MeshCode=533946&ScaleID=5&Xpos=0&Ypos=0", 400),
            ("land names of the open sea", "GetLandName.cgi?MeshCode=303510&ScaleID=7&Xpos=0&Ypos=0", 404),
        ]
        for name, path, expected in cases:
            for method in ("GET", "HEAD"):
                with self.subTest(name, method=method):
                    self.assertEqual(self.fetch(path, method)[0], expected)

    def scale_mask(self, lon, lat):
        """The viewer's scale-mask computation over the two maps it fetches."""
        x, y = codes(lon, lat)
        mask = 0x3000
        for sid, tests in ((13, ((10, 1024, 0x3F00), (7, 128, 0xF8))), (10, ((4, 16, 0x07),))):
            key = compute_mesh_key(x, y, sid)
            status, _, body = self.fetch("GetScaleMask.cgi?" + key.query())
            if status == 404:
                continue
            self.assertEqual(status, 200)
            maps = parse_scale_mask(body)
            ox, oy = mesh_key_origin(key)
            for level, cell, bits in tests:
                if level in maps and bit_set(maps[level], body[8], level, (x - ox) // cell, (y - oy) // cell):
                    mask = bits if bits == 0x3F00 else mask | bits
        return mask

    def test_scale_masks_say_where_units_exist(self):
        for lon, lat in ((139.767, 35.681), (145.0, 30.0), (137.6, 36.3), (141.35, 43.06), (110.0, 20.0),
                         (127.68, 26.21), (129.04, 35.1)):
            mask = self.scale_mask(lon, lat)
            for index, scale in enumerate(REAL_SCALES[:12]):
                with self.subTest(lon=lon, lat=lat, scale=scale):
                    query = unit_query(*codes(lon, lat), scale, magnification=1)
                    status = self.fetch("GetDisp.cgi?" + query, "HEAD")[0]
                    self.assertEqual(status == 200, bool(mask >> index & 1), hex(mask))

    def test_detailed_data_only_in_japan(self):
        cases = [("Tokyo", 139.767, 35.681, 0xFF), ("Naha", 127.68, 26.21, 0xFF), ("Busan, Korea", 129.04, 35.1, 0),
                 ("Vladivostok, Russia", 131.9, 43.12, 0), ("Pacific Ocean", 145.0, 30.0, 0)]
        for place, lon, lat, detailed in cases:
            with self.subTest(place):
                self.assertEqual(self.scale_mask(lon, lat) & 0xFF, detailed)

    def land_name(self, lon, lat):
        """The answer a viewer finds in the division data of the point's mesh (None: no polygon)."""
        x, y = codes(lon, lat)
        key = compute_mesh_key(x, y, 7)
        status, _, body = self.fetch("GetLandName.cgi?" + key.query())
        if status == 404:
            return None
        self.assertEqual(status, 200)
        ox, oy = mesh_key_origin(key)
        px = (int(lon * 921600) - ox * 900) * 4095 // 115200
        py = (int(lat * 921600) - oy * 600) * 4095 // 76800
        return find_land_name(body, px, py)

    def test_land_names_of_real_places(self):
        cases = [
            ("Tokyo Station", (139.7671, 35.6812), "東京都", {"千代田区", "中央区"}),
            ("Osaka Station", (135.4959, 34.7025), "大阪府", {"大阪市"}),
            ("Sapporo Station", (141.3508, 43.0687), "北海道", {"札幌市"}),
            ("Naha, Kokusai-dori", (127.6869, 26.2155), "沖縄県", {"那覇市"}),
            ("Fukuoka, Tenjin", (130.3990, 33.5910), "福岡県", {"福岡市"}),
            ("Kanda town office, Fukuoka", (130.9800, 33.7760), "福岡県", {"苅田町"}),
            ("Kyoto Station", (135.7588, 34.9858), "京都府", {"京都市"}),
        ]
        for place, (lon, lat), prefecture, names in cases:
            with self.subTest(place):
                answer = self.land_name(lon, lat)
                self.assertIsNotNone(answer)
                self.assertEqual(answer[0], prefecture)
                self.assertIn(answer[1], names)

    def test_no_land_name_at_sea_or_abroad(self):
        for place, lon, lat in (("Tokyo Bay", 139.85, 35.55), ("Sea of Japan", 135.0, 38.0),
                                ("Busan, Korea", 129.04, 35.1), ("Vladivostok, Russia", 131.9, 43.12)):
            with self.subTest(place):
                self.assertIsNone(self.land_name(lon, lat))


class CommandLineTest(unittest.TestCase):
    def test_port_zero_prints_the_chosen_port(self):
        script = Path(__file__).resolve().parents[1] / "run_server.py"
        process = subprocess.Popen([sys.executable, str(script), "--port", "0"], stdout=subprocess.PIPE, text=True)
        try:
            word, port = process.stdout.readline().split()
            self.assertEqual(word, "port")
            url = f"http://127.0.0.1:{port}/cgi-bin/zendra/GetLandName.cgi?MeshCode=533946&ScaleID=7&Xpos=0&Ypos=0"
            with urllib.request.urlopen(url, timeout=30) as reply:
                self.assertEqual(reply.status, 200)
        finally:
            process.terminate()
            process.wait(timeout=10)
            process.stdout.close()


def parse_scale_mask(body):
    """{level: bitmap bytes} read from bit 31 down."""
    s, level_mask = body[8], int.from_bytes(body[11:15], "big")
    maps, offset = {}, 15
    for level in range(31, -1, -1):
        if level_mask >> level & 1:
            size = (2 ** (2 * (s - level)) + 31) // 32 * 4
            maps[level], offset = body[offset:offset + size], offset + size
    return maps


def bit_set(bitmap, s, level, c, r):
    side = 2 ** (s - level)
    if not (0 <= c < side and 0 <= r < side):
        return False
    bit = c + r * side
    return bool(bitmap[bit // 8] & 0x80 >> bit % 8)


def parse_division(body):
    """Lines and polygons of division data in coordinate format 1 or 0 or 2."""
    fmt = body[4] >> 4 & 3
    r, lines, polygons = Reader(body, 5), [], []
    point = {0: lambda: tuple(r.take(2)), 2: lambda: (int.from_bytes(r.take(2), "big"), int.from_bytes(r.take(2), "big")),
             1: lambda: (lambda b: (b[0] << 4 | b[1] >> 4, (b[1] & 15) << 8 | b[2]))(r.take(3))}[fmt]
    last_block = False
    while not last_block:
        last_block = r.byte() & 0x80
        block_lines, last = [], False
        while not last:
            head = r.byte()
            last = head & 0x80
            c = (head & 15) << 8 | r.byte() if head & 0x40 else head & 15
            block_lines.append([point() for _ in range(c + 2)])
        lines += list(enumerate(block_lines))
        last = False
        while not last:
            head = r.byte()
            last = head & 0x80
            k = (head & 31) + (r.byte() if head >> 5 & 3 == 1 else 0)
            refs = []
            for _ in range((k + 2) // 2):
                b0, b1, b2 = r.take(3)
                refs += [(b0 >> 7, (b0 & 0x7F) << 4 | b1 >> 4), (b1 >> 3 & 1, (b1 & 7) << 8 | b2)]
            prefecture, length = r.byte() & 0x3F, (r.byte() & 0x7F) + 1
            ring = []
            for reverse, number in refs[:k + 1]:
                pts = next(p for n, p in lines if n == number)
                ring += pts[::-1] if reverse else pts
            polygons.append((prefecture, r.take(length).decode("cp932"), ring))
    return polygons


def find_land_name(body, px, py):
    for prefecture, name, ring in parse_division(body):
        xs, ys = [p[0] for p in ring], [p[1] for p in ring]
        if not (min(xs) <= px < max(xs) and min(ys) <= py < max(ys)):
            continue
        far, count = max(xs) + 50, 0
        for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
            side = lambda x, y: 1 if (y2 - y1) * (x - x1) < (y - y1) * (x2 - x1) else -1
            if ((y1 > py) != (y2 > py)) and side(px, py) != side(far, py):
                count += 1
        if count % 2:
            return PREFECTURES[prefecture], name
    return None


if __name__ == "__main__":
    unittest.main()
