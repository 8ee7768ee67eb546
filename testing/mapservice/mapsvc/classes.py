"""What the stand-in draws with which class index and mark code.

Class indexes select entries of the viewer's class tables (line table A or B, area table, label
table); mark codes select symbols. The numbers are this service's own choices."""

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
# Mark codes.
MARK = {"city_office": 10, "town_office": 13, "prefecture_office": 11, "station": 12, "mountain": 14,
        "temple": 20, "shrine": 21, "school": 22, "post_office": 23, "hospital": 24, "police": 25}
# Route shield kinds.
SHIELD = {"national": 0, "prefectural": 1, "expressway": 2}
