"""What the stand-in draws with which class index and mark code.

Class indexes select entries of the viewer's class tables (line table A or B, area table, label
table); they are this service's own choices. Mark codes select symbols: each is looked up by its
meaning in the table of mark meanings the viewer's symbol sheets are drawn from
(data/mark-meanings.tsv)."""
from pathlib import Path

MARK_MEANINGS_FILE = Path(__file__).resolve().parents[3] / "data" / "mark-meanings.tsv"

# Area table indexes, base data and city data.
AREA = {
    False: {"sea": 8, "land": 0, "lake": 8},
    True: {"sea": 6, "land": 9, "lake": 6, "park": 7, "buildings": range(19, 28)},
}
# Line table indexes: (table, index).
LINE = {
    "expressway": ("A", 0), "national": ("A", 2), "prefectural": ("A", 4), "street": ("A", 3),
    "lane": ("A", 5), "alley": ("A", 6), "shinkansen": ("B", 0), "railway": ("B", 1), "river": ("B", 5),
}
# Label table slots (also the note-font slot).
SLOT = {"city": 0, "district": 1, "water": 2, "mountain": 3, "road": 4, "station": 8, "facility": 1}
# What the stand-in marks, by the meaning in the table.
MARK_MEANING = {"city_office": "city office", "town_office": "town or village office",
                "prefecture_office": "prefectural office", "station": "railway station", "mountain": "summit",
                "temple": "temple", "shrine": "shrine", "school": "school", "post_office": "post office",
                "hospital": "hospital", "police": "police box"}


def read_mark_codes(path=MARK_MEANINGS_FILE):
    """{meaning: code} from the table (lines "code<TAB>meaning", '#' starts a comment)."""
    codes = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0]
        if line.strip():
            code, _, meaning = line.partition("\t")
            codes[meaning.strip()] = int(code)
    return codes


_CODES = read_mark_codes()
MARK = {name: _CODES[meaning] for name, meaning in MARK_MEANING.items()}
# Route shield kinds.
SHIELD = {"national": 0, "prefectural": 1, "expressway": 2}
