"""Answers a query with places, best first: exact names before names that begin with the text,
before names that hold it; prefectures and municipalities before the towns of the postal data.
Around a point the places lie within the radius, nearest first."""
from . import places
from .places import normal
from .readings import fold, katakana_to_romaji


def _rank_by_text(candidates, text, key):
    text = normal(text)
    if not text:
        return []
    ranked = []
    for order, place in enumerate(candidates):
        value = key(place)
        if not value or text not in value:
            continue
        ranked.append((0 if value == text else 1 if value.startswith(text) else 2, order, place))
    return _distinct(place for _, _, place in sorted(ranked, key=lambda r: r[:2]))


def _distinct(found):
    """The places without repeats of an address: a postal code for a whole municipality names
    the municipality found before it."""
    seen = set()
    return [p for p in found if not (p.address in seen or seen.add(p.address))]


def _by_name(text):
    return _rank_by_text(_areas() + list(places.towns()), text, lambda p: normal(p.name))


def _by_address(text):
    return _rank_by_text(_areas() + list(places.towns()), text, lambda p: normal(p.address))


def _by_reading(text):
    romaji = fold(katakana_to_romaji(text))
    if not romaji:
        return []
    ranked = [(0 if p.reading == romaji else 1 if p.reading.startswith(romaji) else 2, order, p)
              for order, p in enumerate(_areas()) if p.reading and romaji in p.reading]
    return [p for _, _, p in sorted(ranked, key=lambda r: r[:2])]


def _by_postal_code(text):
    digits = "".join(c for c in normal(text) if c.isdigit())
    return [p for p in places.towns() if p.postal == digits] if len(digits) == 7 else []


def _areas():
    return list(places.prefectures().values()) + list(places.municipalities())


# The search kinds: by what the first key names. Telephone numbers are not in the open data, so a
# telephone search finds nothing.
KINDS = {
    "SRCH_NAME": ("Name", _by_name),
    "SRCH_NAMEY": ("NmYm", _by_reading),
    "SRCH_ADR": ("Address", _by_address),
    "SRCH_ADRY": ("AddressYomi", _by_reading),
    "SRCH_ZIP": ("POSTAL", _by_postal_code),
    "SRCH_TEL": ("Tel", lambda text: []),
}


def find(query):
    """The places of a parsed query (searchsvc.query.Query), at most its limit."""
    if query.kind:
        if query.kind not in KINDS:
            return []
        field, finder = KINDS[query.kind]
        found = finder(query.fields.get(field, ""))
    elif query.centre is not None:
        found = _areas()
    else:
        return []
    prefecture = query.fields.get("PrfCd", "")
    if prefecture.isdigit() and int(prefecture) != 0:
        found = [p for p in found if p.prefecture == int(prefecture)]
    if query.centre is not None:
        longitude, latitude = query.centre
        if query.radius_km is not None:
            found = [p for p in found if p.km_from(longitude, latitude) <= query.radius_km]
        if not query.kind or query.radius_km is not None:
            found = sorted(found, key=lambda p: p.km_from(longitude, latitude))
    return found[:max(query.limit, 0)]
