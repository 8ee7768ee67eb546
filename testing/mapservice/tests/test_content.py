"""Units of the generated Japan at every scale read back as their descriptions say."""
import contextlib
import io
import unittest

from mapsvc import content
from mapsvc.mesh import compute_mesh_key, mesh_key_origin
from mapsvc.unit_format import encode_unit
from tests.unit_reader import read_unit

PLACES = [(139.767, 35.681), (135.5, 34.69), (141.35, 43.06), (130.4, 33.59), (132.46, 34.39),
          (138.73, 35.36), (140.87, 38.27), (127.68, 26.21), (139.1, 34.95), (136.9, 37.3)]


def read_back(description):
    body, normalised = encode_unit(description)
    return read_unit(body), normalised


def comparable(groups):
    """The fields the reader recovers, from a normalised description."""
    keys = ("encoding", "points", "size", "variant", "length", "longHeader", "placement", "dx", "dy", "mark",
            "angle", "textBytes", "x", "y", "shield", "number")
    out = []
    for group in groups:
        records = []
        for record in group:
            parts = []
            for part in record["parts"]:
                kept = {k: v for k, v in part.items() if k in keys}
                if 0x80 <= record["code"] < 0xF0:
                    kept.setdefault("size", 0), kept.setdefault("variant", 0)
                    if record["kind"] in (2, 3):
                        for k in ("placement", "dx", "dy", "mark"):
                            kept.setdefault(k, 0)
                    kept.pop("x", None), kept.pop("y", None)
                parts.append(kept)
            records.append({"code": record["code"], "parts": parts})
        out.append(records)
    return out


class ContentTest(unittest.TestCase):
    def test_units_read_back_at_every_scale(self):
        seen_codes, seen_encodings = set(), set()
        for lon, lat in PLACES:
            x, y = int(lon * 1024), int(lat * 1536)
            for sid in range(14):
                ox, oy = mesh_key_origin(compute_mesh_key(x, y, sid))
                if not content.has_data(sid, ox, oy):
                    continue
                with self.subTest(lon=lon, lat=lat, sid=sid):
                    groups, normalised = read_back(content.unit_description(sid <= 2, sid, ox, oy))
                    self.assertEqual(groups, comparable(normalised["groups"]))
                    for group in normalised["groups"]:
                        for record in group:
                            kind = record.get("kind", 7) if record["code"] >= 0x80 else record["type"]
                            seen_codes.add((kind, record["parts"][0].get("variant")))
                            seen_encodings.update(p.get("encoding") for p in record["parts"])
        self.assertTrue({0, 1, 2, 3, 4, 5}.issubset(seen_encodings), seen_encodings)
        for kind in range(8):
            self.assertTrue(any(k == kind for k, _ in seen_codes), f"label kind {kind} never generated")

    def test_units_are_the_same_every_time(self):
        ox, oy = mesh_key_origin(compute_mesh_key(int(139.767 * 1024), int(35.681 * 1536), 2))
        first = encode_unit(content.unit_description(True, 2, ox, oy))[0]
        self.assertEqual(encode_unit(content.unit_description(True, 2, ox, oy))[0], first)

    def test_where_data_exist(self):
        cases = [
            ("open sea inside the region, coarse scale", 8, 145.0, 30.0, True),
            ("open sea, detailed scale", 5, 145.0, 30.0, False),
            ("outside the region", 10, 110.0, 20.0, False),
            ("inland Honshu, detailed scale", 5, 138.0, 36.0, True),
            ("central Tokyo, city scale", 1, 139.767, 35.681, True),
            ("mountains far from any city, city scale", 1, 137.6, 36.3, False),
        ]
        for name, sid, lon, lat, expected in cases:
            with self.subTest(name):
                self.assertEqual(content.has_data(sid, int(lon * 1024), int(lat * 1536)), expected)


if __name__ == "__main__":
    unittest.main()


class FixturesTest(unittest.TestCase):
    def test_showcase_and_index(self):
        import json
        import tempfile
        from pathlib import Path

        from mapsvc import fixtures
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            with contextlib.redirect_stdout(io.StringIO()):
                fixtures.main([str(folder), "--places", "1"])
            index = json.loads((folder / "index.json").read_text())
            self.assertEqual(index[0]["name"], "showcase")
            self.assertGreater(len(index), 10)
            for entry in index:
                description = json.loads((folder / f"{entry['name']}.json").read_text(encoding="utf-8"))
                groups = read_unit((folder / f"{entry['name']}.plain").read_bytes())
                self.assertEqual(groups, comparable(description["groups"]), entry["name"])
                self.assertEqual(description["unit"]["realScale"], entry["realScale"])
        showcase = fixtures.showcase()
        records = [r for g in encode_unit(showcase)[1]["groups"] for r in g]
        encodings = {p["encoding"] for r in records if r["code"] < 0x80 for p in r["parts"]}
        labels = {(r["kind"], p.get("variant", 0)) for r in records if "kind" in r for p in r["parts"]}
        shields = {p.get("shield") for r in records if r["type"] == "marks" for p in r["parts"]}
        self.assertEqual(encodings, set(range(8)))
        self.assertTrue({(k, 0) for k in range(7)} | {(2, 1), (3, 1), (4, 1), (5, 1), (6, 1)} <= labels, labels)
        self.assertEqual(shields, {None, 0, 1, 2, 3})
