"""Every mark the stand-in emits shows, in the viewer's committed symbol sheet, the picture of the
meaning the stand-in gave it."""
import sys
import unittest
from pathlib import Path

from mapsvc import content
from mapsvc.classes import MARK, MARK_MEANING
from mapsvc.mesh import compute_mesh_key, mesh_key_origin

VECTOR = Path(__file__).resolve().parents[3] / "FenricVectorCtrl"
sys.path.insert(0, str(VECTOR / "resources"))
sys.path.insert(0, str(VECTOR / "tests"))
import make_sheets  # noqa: E402
from test_sheets import read_bmp  # noqa: E402

# Places and scales where every kind of mark occurs: city offices, stations and facilities in
# Tokyo and Osaka, Sapporo, Mount Fuji, the town of Karuizawa.
PLACES = [(139.767, 35.681), (135.5, 34.69), (141.35, 43.06), (138.73, 35.36), (138.597, 36.348)]


def emitted_marks():
    """{mark code} of the marks and labels of units around the places at every scale."""
    codes = set()
    for lon, lat in PLACES:
        for sid in range(12):
            key = compute_mesh_key(int(lon * 1024), int(lat * 1536), sid)
            ox, oy = mesh_key_origin(key)
            if not content.has_data(sid, ox, oy):
                continue
            for group in content.unit_description(sid <= 2, sid, ox, oy)["groups"]:
                for record in group:
                    codes.update(part["mark"] for part in record["parts"] if part.get("mark"))
    return codes


def cell(rows, code):
    size, columns = make_sheets.SYMBOL_CELL, make_sheets.SYMBOL_COLUMNS
    left, top = (code % columns) * size, (code // columns) * size
    return [row[left:left + size] for row in rows[top:top + size]]


def picture_of(meaning):
    """The cell the sheet generator draws for a meaning, as palette indexes."""
    size = make_sheets.SYMBOL_CELL
    rows = make_sheets.blank(size, size)
    make_sheets.drawing(meaning)(make_sheets.Painter(rows, 0, 0, size, size / make_sheets.MARK_GRID))
    make_sheets.add_halo(rows, 0, 0, size, size // make_sheets.MARK_GRID)
    return make_sheets.indexes(rows, make_sheets.PALETTE_INDEX, make_sheets.TRANSPARENT_INDEX)


class MarkTest(unittest.TestCase):
    def test_every_emitted_mark_has_the_picture_of_its_meaning(self):
        sheet = read_bmp((VECTOR / "resources" / "201.bmp").read_bytes())["pixels"]
        names = {code: name for name, code in MARK.items()}
        emitted = emitted_marks()
        self.assertEqual({names.get(code) for code in emitted}, set(MARK_MEANING))
        for code in sorted(emitted):
            meaning = MARK_MEANING[names[code]]
            with self.subTest(code=code, meaning=meaning):
                self.assertEqual(cell(sheet, code), picture_of(meaning))

    def test_meanings_differ_in_picture(self):
        pictures = [picture_of(meaning) for meaning in MARK_MEANING.values()]
        self.assertEqual(len({str(p) for p in pictures}), len(pictures))


if __name__ == "__main__":
    unittest.main()
