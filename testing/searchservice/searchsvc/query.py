"""Reads the body of a search POST: a form-encoded text that begins with "?", whose values are
percent-escaped bytes. Text values are ISO-2022-JP (ESC $ B before double-byte runs, ESC ( B back to
single bytes), with any single byte, half-width kana included, written raw as code page 932."""
import re
from dataclasses import dataclass, field
from urllib.parse import unquote_to_bytes

ESC_DOUBLE = b"\x1b$B"
ESC_SINGLE = b"\x1b(B"
# 1/256 arc-seconds per degree, the unit of map positions.
UNITS_PER_DEGREE = 921600
MAP_POINT = re.compile(r"([EW])(\d+)\.(\d+)\.(\d+)\.(\d)([NS])(\d+)\.(\d+)\.(\d+)\.(\d)")


class BadQuery(ValueError):
    pass


def jis_pair_to_cp932(j1, j2):
    """The Shift-JIS bytes of a JIS X 0208 code (rows 0x21-0x7E), by the standard arithmetic, so
    the vendor rows of code page 932 come back too."""
    if not (0x21 <= j1 <= 0x7E and 0x21 <= j2 <= 0x7E):
        raise BadQuery("not a JIS X 0208 code: %02X%02X" % (j1, j2))
    s1 = ((j1 - 0x21) >> 1) + 0x81
    if s1 > 0x9F:
        s1 += 0x40
    if j1 & 1:
        s2 = j2 + 0x1F
        if s2 >= 0x7F:
            s2 += 1
    else:
        s2 = j2 + 0x7E
    return bytes((s1, s2))


def iso2022_to_text(data):
    out = bytearray()
    double = False
    i = 0
    while i < len(data):
        if data.startswith(ESC_DOUBLE, i):
            double, i = True, i + 3
        elif data.startswith(ESC_SINGLE, i):
            double, i = False, i + 3
        elif double:
            if i + 1 >= len(data):
                raise BadQuery("a double-byte run ends inside a character")
            out += jis_pair_to_cp932(data[i], data[i + 1])
            i += 2
        else:
            out.append(data[i])
            i += 1
    return out.decode("cp932", errors="replace")


def _degrees(sign, d, m, s, tenths):
    value = ((int(d) * 60 + int(m)) * 60 + int(s)) * 256 + int(tenths) * 256 // 10
    return -value if sign in "WS" else value


@dataclass
class Query:
    kind: str = ""  # SRCH_NAME, SRCH_NAMEY, SRCH_TEL, SRCH_ADR, SRCH_ADRY, SRCH_ZIP or empty
    fields: dict = field(default_factory=dict)  # field name -> text
    centre: tuple = None  # (longitude, latitude) in 1/256 arc-seconds
    radius_km: float = None
    limit: int = 200


def parse_body(body):
    """The query of a POST body (bytes)."""
    text = body.decode("latin-1")
    if text.startswith("?"):
        text = text[1:]
    query = Query()
    for pair in filter(None, text.split("&")):
        name, _, raw = pair.partition("=")
        value = iso2022_to_text(unquote_to_bytes(raw))
        if name == "SbmtPB":
            query.kind = value
        elif name == "MAP":
            point = MAP_POINT.fullmatch(value)
            if not point:
                raise BadQuery("MAP is not a point: %r" % value)
            g = point.groups()
            query.centre = (_degrees(g[0], *g[1:5]), _degrees(g[5], *g[6:10]))
        elif name == "Radius":
            try:
                query.radius_km = float(value)
            except ValueError:
                raise BadQuery("Radius is not a number: %r" % value) from None
        elif name == "RtnNum":
            if not value.isdigit():
                raise BadQuery("RtnNum is not a count: %r" % value)
            query.limit = int(value)
        else:
            query.fields[name] = value
    return query
