"""Byte layouts of unit bodies, checked by hand against the format's tables."""
import unittest

from mapsvc.unit_format import choose_encoding, encode_unit

A = "あ".encode("cp932").hex()  # 82a0


def body_of(records, city=False):
    """Record bodies of a one-group unit (key bytes, G, count and codes removed)."""
    body, normalised = encode_unit({"city": city, "groups": [records]})
    return body[4 + 2 + len(records):].hex(), normalised


def line(points, encoding=None, **record):
    part = {"points": points}
    if encoding is not None:
        part["encoding"] = encoding
    return dict({"type": "polyline", "table": "A", "index": 0, "parts": [part]}, **record)


class GeometryEncodingTest(unittest.TestCase):
    def test_each_encoding(self):
        run = [[i, 0] for i in range(1, 18)]
        cases = [
            ("absolute", [[1, 2], [3, 4], [250, 5]], 0, "81" "0102" "0304" "fa05"),
            ("deltas without wrap", [[0, 0], [-1, 2], [6, -6]], 1, "91" "0000" "f2" "78"),
            ("x absolute, y deltas mod 256", [[10, 0], [20, 255], [30, 1]], 2, "a1" "0a00" "141e" "f2"),
            ("y absolute, x deltas mod 256", [[0, 10], [255, 20], [1, 30]], 3, "b1" "000a" "141e" "f2"),
            ("long count, absolute", [[5, 5], [6, 4]], 4, "c000" "0505" "0604"),
            ("long count, deltas", [[5, 5], [6, 4]], 5, "d000" "0505" "1f"),
            ("long count, running y", run, 6, "e00f" "0100" + bytes(range(2, 18)).hex() + "00" * 8),
            ("long count, running x", [[y, x] for x, y in run], 7,
             "f00f" "0001" + bytes(range(2, 18)).hex() + "00" * 8),
        ]
        for name, points, encoding, expected in cases:
            with self.subTest(name):
                hex_body, normalised = body_of([line(points, encoding)])
                self.assertEqual(hex_body, expected)
                self.assertEqual(normalised["groups"][0][0]["parts"][0]["encoding"], encoding)

    def test_shortest_encoding_is_chosen(self):
        cases = [
            ([[0, 0], [3, -2], [10, 5]], 1),
            ([[0, 100], [200, 101], [50, 99]], 2),
            ([[100, 0], [101, 200], [99, 50]], 3),
            ([[0, 0], [100, 100], [0, 200]], 0),
            ([[i * 20 % 256, 0] for i in range(18)], 6),
            ([[i, i] for i in range(17)], 1),
            ([[i, i] for i in range(18)], 5),
        ]
        for points, expected in cases:
            with self.subTest(points=points[:3]):
                self.assertEqual(choose_encoding([tuple(p) for p in points]), expected)

    def test_codes_and_parts(self):
        records = [
            {"type": "polyline", "table": "B", "index": 3, "wide": True, "patterned": True,
             "parts": [{"points": [[0, 0], [1, 1]]}, {"points": [[2, 2], [3, 3]]}]},
            {"type": "polygon", "index": 5, "parts": [{"points": [[0, 0], [0, 9], [9, 9]], "encoding": 0}]},
        ]
        body, _ = encode_unit({"groups": [records[:1], [], records[1:]]}, b"\1\2\3\4")
        self.assertEqual(body.hex(), "01020304" "03" "010001" "3b" "45"
                         "10" "0000" "11" "90" "0202" "11" "81" "0000" "0009" "0909")

    def test_g_zero(self):
        self.assertEqual(encode_unit({"groups": []})[0], bytes(5))

    def test_points_beyond_a_byte_need_deltas(self):
        with self.assertRaises(ValueError):
            body_of([line([[0, 0], [-1, 0]], 0)])
        with self.assertRaises(ValueError):
            body_of([line([[0, 0], [9, 0]], 1)])
        with self.assertRaises(ValueError):
            body_of([line([[i, 0] for i in range(18)], 1)])  # a 4-bit count holds 17 points at most


class LabelEncodingTest(unittest.TestCase):
    def label(self, kind, part, slot=1):
        hex_body, normalised = body_of([{"type": "label", "kind": kind, "slot": slot, "parts": [part]}])
        return hex_body, normalised["groups"][0][0]

    def test_each_kind(self):
        cases = [
            ("kind 0", 0, {"text": "あ", "size": 1, "x": 10, "y": 20}, "81", "a1" "0a14" + A),
            ("kind 1, size 0 needs H1", 1, {"text": "あ", "size": 0, "x": 10, "y": 20}, "91", "80" "01" "0a14" + A),
            ("kind 2, nibble offset", 2, {"text": "あ", "size": 1, "x": 10, "y": 20, "placement": 1, "dx": -1,
                                          "dy": 2, "mark": 12}, "a1", "a1" "8a" "0a" "f2" "0c" + A),
            ("kind 3, byte offset", 3, {"text": "あ", "size": 1, "variant": 1, "x": 10, "y": 20, "dx": -10,
                                        "dy": 4}, "b1", "b1" "0a" "0a" "f604" "00" + A),
            ("kind 4, angle", 4, {"text": "ああ", "size": 1, "x": 10, "y": 20, "angle": 45}, "c1",
             "a3" "0a142d" + A * 2),
            ("kind 4, end points", 4, {"text": "ああ", "size": 1, "variant": 1, "points": [[-128, -128], [382, 0]]},
             "c1", "b3" "0000" "ff40" + A * 2),
            ("kind 5, deltas", 5, {"text": "ああ", "size": 1, "points": [[10, 20], [12, 18]]}, "d1",
             "a3" + A * 2 + "454a" "1f"),
            ("kind 5, pairs", 5, {"text": "ああ", "size": 1, "variant": 1, "points": [[10, 20], [30, 40]]}, "d1",
             "b3" + A * 2 + "454a" "4f54"),
            ("kind 5, one byte of text keeps its point", 5, {"text": "A", "size": 1, "points": [[0, 0]]}, "d1",
             "a0" "41" "4040"),
            ("kind 6, two 12-bit ends", 6, {"text": "ああ", "size": 1, "points": [[-512, 767], [0, 0]]}, "e1",
             "a3" "0004ff" "200200" + A * 2),
            ("kind 6, a point per character", 6, {"text": "ああ", "size": 1, "variant": 1,
                                                  "points": [[767, -512], [1, 2]]}, "e1",
             "b3" + A * 2 + "4ff000" "201202"),
        ]
        for name, kind, part, code, expected in cases:
            with self.subTest(name):
                hex_body, record = self.label(kind, part)
                self.assertEqual(hex(record["code"])[2:], code)
                self.assertEqual(hex_body, expected)

    def test_header_length_limits(self):
        cases = [
            ("16 bytes fit one header byte", "ああああああああ", 2, "cf"),
            ("17 bytes need H1", "ああああああああ\n", 2, "81" "40"),
            ("256 bytes", "あ" * 128, 3, "8f" "6f"),
        ]
        for name, text, size, header in cases:
            with self.subTest(name):
                hex_body, record = self.label(0, {"text": text, "size": size, "x": 0, "y": 0})
                self.assertEqual(hex_body[:len(header)], header)
                self.assertEqual(record["parts"][0]["length"], len(text.encode("cp932")))
        with self.assertRaises(ValueError):
            self.label(0, {"text": "あ" * 128 + "a", "size": 3, "x": 0, "y": 0})

    def test_marks_and_shields(self):
        parts = [{"x": 10, "y": 20, "mark": 14}, {"x": 254, "y": 0, "shield": 2, "number": 300},
                 {"x": 0, "y": 254, "shield": 3, "number": 16383}]
        hex_body, _ = body_of([{"type": "marks", "parts": parts}])
        self.assertEqual(hex_body, "050a0e" "7f80812c" "80ffffff")

    def test_out_of_range_is_refused(self):
        cases = [
            ("line table A index 7", {"type": "polyline", "table": "A", "index": 7,
                                      "parts": [{"points": [[0, 0], [1, 1]]}]}, False),
            ("line table B index 7 in base data", {"type": "polyline", "table": "B", "index": 7,
                                                   "parts": [{"points": [[0, 0], [1, 1]]}]}, False),
            ("area index 26 in base data", {"type": "polygon", "index": 26,
                                            "parts": [{"points": [[0, 0], [1, 1]]}]}, False),
            ("area index 40 in city data", {"type": "polygon", "index": 40,
                                            "parts": [{"points": [[0, 0], [1, 1]]}]}, True),
            ("label slot 9", {"type": "label", "kind": 0, "slot": 9,
                              "parts": [{"text": "あ", "x": 0, "y": 0}]}, False),
            ("odd anchor y", {"type": "label", "kind": 2, "slot": 0,
                              "parts": [{"text": "あ", "x": 0, "y": 3}]}, False),
            ("shield number 16384", {"type": "marks", "parts": [{"x": 0, "y": 0, "shield": 0, "number": 16384}]},
             False),
            ("coordinate below -512", {"type": "label", "kind": 6, "slot": 0,
                                       "parts": [{"text": "ああ", "points": [[-513, 0], [0, 0]]}]}, False),
            ("one point", {"type": "polyline", "index": 0, "parts": [{"points": [[0, 0]]}]}, False),
        ]
        for name, record, city in cases:
            with self.subTest(name), self.assertRaises(ValueError):
                body_of([record], city)
        body_of([{"type": "polyline", "table": "B", "index": 7, "parts": [{"points": [[0, 0], [1, 1]]}]}], True)


if __name__ == "__main__":
    unittest.main()
