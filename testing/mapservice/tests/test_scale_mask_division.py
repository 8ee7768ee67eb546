"""Scale-mask and division replies: hand-checked layouts."""
import unittest

from mapsvc.division import encode_division
from mapsvc.scale_mask import bitmap, encode_scale_mask

TOKYO_CITY = "千代田区".encode("cp932").hex()


class ScaleMaskTest(unittest.TestCase):
    def test_layout(self):
        data = encode_scale_mask(10, {4: {(0, 0), (63, 63)}, 7: {(1, 0)}}, date=(2026, 12, 1))
        self.assertEqual(data[:15].hex(), "3581" "0000" "00000000" "0a" "0000" "00000090")
        self.assertEqual(data[15:23].hex(), "4000000000000000")  # level 7, 8 x 8 cells, highest level first
        level4 = data[23:]
        self.assertEqual((len(level4), level4[0], level4[-1]), (512, 0x80, 0x01))

    def test_bitmap_bits_and_padding(self):
        cases = [(1, set(), "00000000"), (1, {(0, 0)}, "80000000"), (2, {(1, 1)}, "10000000"),
                 (8, {(7, 0), (0, 1)}, "0180000000000000"), (4, {(3, 3)}, "00010000")]
        for side, cells, expected in cases:
            with self.subTest(side=side, cells=cells):
                self.assertEqual(bitmap(side, cells).hex(), expected)
        with self.assertRaises(ValueError):
            bitmap(2, {(2, 0)})


class DivisionTest(unittest.TestCase):
    def test_layout(self):
        blocks = [{"lines": [[(0, 0), (4095, 0)], [(4095, 0), (4095, 4095), (0, 4095), (0, 0)]],
                   "polygons": [{"lines": [(0, False), (1, False)], "prefecture": 13, "name": "千代田区"}]}]
        self.assertEqual(encode_division(blocks, fmt=1, date=(2026, 12, 1)).hex(),
                         "3581" "0000" "10" "80"
                         "00" "000000" "fff000"
                         "82" "fff000" "ffffff" "000fff" "000000"
                         "81" "000001" "0d" "07" + TOKYO_CITY)

    def test_references_formats_and_long_counts(self):
        polygon = {"lines": [(5, True), (300, True)], "prefecture": 1, "name": "札幌市"}
        long_line = [(i, i) for i in range(18)]
        data = encode_division([{"lines": [long_line], "polygons": [polygon]}], fmt=0)
        self.assertEqual(data[4], 0x00)
        self.assertEqual(data[6:8].hex(), "c010")  # last line, long count 16
        rest = data[8 + 36:]
        self.assertEqual(rest[:5].hex(), "81" "80592c" "01")
        data = encode_division([{"lines": [[(1, 2), (65535, 258)]], "polygons": [polygon]}], fmt=2)
        self.assertEqual(data[4:15].hex(), "20" "80" "80" "00010002" "ffff0102")

    def test_many_references_use_the_extension_byte(self):
        refs = [(i, False) for i in range(40)]
        data = encode_division([{"lines": [[(0, 0), (1, 1)]], "polygons": [{"lines": refs, "prefecture": 2,
                                                                             "name": "青森市"}]}], fmt=0)
        self.assertEqual(data[11:13].hex(), "bf" "08")  # k = 31 + 8 = 39
        self.assertEqual(len(data), 11 + 2 + 60 + 2 + 6)


if __name__ == "__main__":
    unittest.main()
