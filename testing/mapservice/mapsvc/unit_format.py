"""Encoder of vector unit bodies (VectorUnitData) from a description in unit-local coordinates.

A unit description is a dict:
  {"city": bool, "keys": [k0, k1, k2, k3], "groups": [[record, ...], ...]}
Records:
  {"type": "polyline", "table": "A"|"B", "index": 0-7, "wide": bool, "patterned": bool, "parts": [geometry]}
  {"type": "polygon", "index": 0-63, "parts": [geometry]}
  {"type": "label", "kind": 0-6, "slot": 0-15, "parts": [label part]}
  {"type": "marks", "parts": [{"x", "y", "mark"} or {"x", "y", "shield", "number"}]}
Geometry part: {"points": [[x, y], ...], "encoding": 0-7 (optional: the shortest that fits is chosen)}.
Label part: {"text": str, "size": 0-3, "variant": 0|1, "long_header": bool (optional)} and by kind:
  0, 1: "x", "y";  2, 3: "x", "y" (even), "placement", "dx", "dy", "mark";
  4 variant 0: "x", "y", "angle" (steps of 2 degrees);  4 variant 1, 5, 6: "points" (unit-local).
encode_unit returns the body and a normalised copy of the description (codes, encodings, text bytes and
the points as the viewer reads them), which is what a decoder's output is compared with.
"""
import copy

LINE_TABLE_SIZE = {("A", False): 7, ("A", True): 7, ("B", False): 7, ("B", True): 8}
AREA_TABLE_SIZE = {False: 26, True: 40}
LABEL_TABLE_SIZE = 9
MIN_COORD, MAX_COORD = -512, 767
TEXT_CODEC = "cp932"


class _Writer:
    def __init__(self):
        self.out = bytearray()

    def byte(self, value, what):
        if not 0 <= value <= 255:
            raise ValueError(f"{what} {value} does not fit a byte")
        self.out.append(value)

    def bytes(self, data):
        self.out += data


def _nibble(delta, what):
    if not -8 <= delta <= 7:
        raise ValueError(f"{what} delta {delta} does not fit a signed nibble")
    return delta & 0x0F


def _check_coord(v):
    if not MIN_COORD <= v <= MAX_COORD:
        raise ValueError(f"coordinate {v} outside {MIN_COORD}..{MAX_COORD}")


def _wrapped_delta(a, b):
    return (b - a + 128) % 256 - 128


# --- geometry -----------------------------------------------------------------------------------

def _encoding_fits(e, points):
    rest = points[1:]
    if e % 4 == 0:
        return all(0 <= v <= 255 for p in rest for v in p)
    if e % 4 == 1:
        return all(-8 <= b[0] - a[0] <= 7 and -8 <= b[1] - a[1] <= 7 for a, b in zip(points, rest))
    absolute, running = (0, 1) if e % 4 == 2 else (1, 0)
    return (all(0 <= p[absolute] <= 255 and 0 <= p[running] <= 255 for p in rest)
            and all(-8 <= _wrapped_delta(a[running], b[running]) <= 7 for a, b in zip(points, rest)))


def _encoded_size(e, c):
    return {0: 2 * (c + 1), 1: c + 1}.get(e % 4, (c + 1) + (c + 2) // 2)


def choose_encoding(points):
    c = len(points) - 2
    long_count = 4 if c > 15 else 0
    fitting = [e for e in (1, 2, 3, 0) if _encoding_fits(e, points)]
    return min(fitting, key=lambda e: _encoded_size(e, c)) + long_count


def _encode_geometry(w, part, last):
    points = [tuple(p) for p in part["points"]]
    if not 2 <= len(points) <= 4097:
        raise ValueError(f"a geometry part has 2..4097 points, not {len(points)}")
    for p in points:
        _check_coord(p[0]), _check_coord(p[1])
    c = len(points) - 2
    e = part.get("encoding")
    if e is None:
        e = choose_encoding(points)
    if not 0 <= e <= 7 or (e < 4 and c > 15) or not _encoding_fits(e, points):
        raise ValueError(f"encoding {e} cannot carry these {len(points)} points")
    w.byte((0x80 if last else 0) | e << 4 | (c >> 8 if e >= 4 else c), "geometry head")
    if e >= 4:
        w.byte(c & 0xFF, "count")
    w.byte(points[0][0], "x0")
    w.byte(points[0][1], "y0")
    rest = points[1:]
    if e % 4 == 0:
        for x, y in rest:
            w.byte(x, "x"), w.byte(y, "y")
    elif e % 4 == 1:
        for a, b in zip(points, rest):
            w.byte(_nibble(b[0] - a[0], "x") << 4 | _nibble(b[1] - a[1], "y"), "delta")
    else:
        absolute, running = (0, 1) if e % 4 == 2 else (1, 0)
        for p in rest:
            w.byte(p[absolute], "absolute")
        nibbles = [_nibble(_wrapped_delta(a[running], b[running]), "running")
                   for a, b in zip(points, rest)]
        nibbles += [0] * (len(nibbles) % 2)
        w.bytes(bytes(hi << 4 | lo for hi, lo in zip(nibbles[::2], nibbles[1::2])))
    return {"encoding": e, "points": [list(p) for p in points]}


# --- labels -------------------------------------------------------------------------------------

def _label_header(w, part, last, n):
    s, f = part.get("size", 0), part.get("variant", 0)
    if not (0 <= s <= 3 and f in (0, 1) and 1 <= n <= 256):
        raise ValueError(f"label size {s}, variant {f}, length {n} out of range")
    if s != 0 and n <= 16 and not part.get("long_header"):
        w.byte((0x80 if last else 0) | s << 5 | f << 4 | (n - 1), "H0")
        return False
    # Two-byte header: H0 has no size class; F is written in both bytes.
    w.byte((0x80 if last else 0) | f << 4 | (n - 1) >> 4, "H0")
    w.byte(s << 5 | f << 4 | (n - 1) & 0x0F, "H1")
    return True


def _half(v, what):
    if v % 2 or not 0 <= v <= 254:
        raise ValueError(f"{what} {v} must be even and 0..254")
    return v // 2


def _packed_coord(v):
    """Coordinate = 2 p - 128 with p one byte."""
    p, odd = divmod(v + 128, 2)
    if odd or not 0 <= p <= 255:
        raise ValueError(f"coordinate {v} is not 2 p - 128 for a byte p")
    return p


def _twelve_bit(w, point):
    x, y = (v + 512 for v in point)
    if not (0 <= x <= 4095 and 0 <= y <= 4095):
        raise ValueError(f"point {point} outside the 12-bit range")
    w.bytes(bytes((x >> 4, (x & 0x0F) << 4 | y >> 8, y & 0xFF)))


def _points_needed(part, count):
    points = [tuple(p) for p in part["points"]]
    if len(points) != count:
        raise ValueError(f"this label part needs {count} points, not {len(points)}")
    for p in points:
        _check_coord(p[0]), _check_coord(p[1])
    return points


def _encode_label(w, kind, part, last):
    text = part["text"].encode(TEXT_CODEC)
    n = len(text)
    k = n // 2
    f = part.get("variant", 0)
    long_header = _label_header(w, part, last, n)
    result = {"textBytes": text.hex(), "length": n, "longHeader": long_header}
    if kind in (0, 1):
        w.byte(part["x"], "x"), w.byte(part["y"], "y")
        w.bytes(text)
        result["points"] = [[part["x"], part["y"]]]
    elif kind in (2, 3):
        placement = part.get("placement", 0)
        w.byte(placement << 7 | _half(part["y"], "anchor y"), "A")
        w.byte(part["x"], "x")
        dx, dy = part.get("dx", 0), part.get("dy", 0)
        if f == 0:
            w.byte(_nibble(dx, "offset x") << 4 | _nibble(dy, "offset y"), "offset")
        else:
            if not (-128 <= dx <= 127 and -128 <= dy <= 127):
                raise ValueError(f"offset {dx}, {dy} does not fit signed bytes")
            w.byte(dx & 0xFF, "dx"), w.byte(dy & 0xFF, "dy")
        w.byte(part.get("mark", 0), "mark")
        w.bytes(text)
        result["points"] = [[part["x"], part["y"]]]
    elif kind == 4 and f == 0:
        w.byte(part["x"], "x"), w.byte(part["y"], "y"), w.byte(part["angle"], "angle")
        w.bytes(text)
        result["points"] = [[part["x"], part["y"]]]
    elif kind == 4:
        ends = _points_needed(part, 2)
        for p in ends:
            w.byte(_packed_coord(p[0]), "x"), w.byte(_packed_coord(p[1]), "y")
        w.bytes(text)
        result["points"] = [list(p) for p in ends]
    elif kind == 5:
        w.bytes(text)
        points = _points_needed(part, k if f == 1 or k >= 1 else 1)
        packed = [(_packed_coord(x), _packed_coord(y)) for x, y in points]
        if f == 1:
            for px, py in packed:
                w.byte(px, "px"), w.byte(py, "py")
        else:
            w.byte(packed[0][0], "px"), w.byte(packed[0][1], "py")
            for a, b in zip(packed, packed[1:]):
                w.byte(_nibble(b[0] - a[0], "px") << 4 | _nibble(b[1] - a[1], "py"), "delta")
        result["points"] = [list(p) for p in points]
    elif kind == 6:
        points = _points_needed(part, 2 if f == 0 else k)
        if f == 1:
            w.bytes(text)
        for p in points:
            _twelve_bit(w, p)
        if f == 0:
            w.bytes(text)
        result["points"] = [list(p) for p in points]
    else:
        raise ValueError(f"label kind {kind} is not 0..6")
    return result


def _encode_mark(w, part, last):
    w.byte((0x80 if last else 0) | _half(part["x"], "mark x"), "B0")
    shield = "shield" in part
    w.byte((0x80 if shield else 0) | _half(part["y"], "mark y"), "B1")
    if shield:
        kind, number = part["shield"], part["number"]
        if not (0 <= kind <= 3 and 0 <= number <= 16383):
            raise ValueError(f"shield kind {kind} number {number} out of range")
        w.byte(kind << 6 | number >> 8, "B2"), w.byte(number & 0xFF, "B3")
    else:
        w.byte(part["mark"], "mark code")
    return {}


# --- records and units --------------------------------------------------------------------------

def record_code(record, city):
    kind = record["type"]
    if kind == "polyline":
        table, index = record.get("table", "A"), record["index"]
        if table not in ("A", "B") or not 0 <= index < LINE_TABLE_SIZE[(table, city)]:
            raise ValueError(f"line class {table}{index} is not in the table")
        return ((0x20 if table == "B" else 0) | (0x10 if record.get("wide") else 0)
                | (0x08 if record.get("patterned") else 0) | index)
    if kind == "polygon":
        if not 0 <= record["index"] < AREA_TABLE_SIZE[city]:
            raise ValueError(f"area class {record['index']} is not in the table")
        return 0x40 | record["index"]
    if kind == "label":
        if not (0 <= record["kind"] <= 6 and 0 <= record["slot"] < LABEL_TABLE_SIZE):
            raise ValueError(f"label kind {record['kind']} slot {record['slot']} out of range")
        return 0x80 | record["kind"] << 4 | record["slot"]
    if kind == "marks":
        return 0xF0
    raise ValueError(f"unknown record type {kind!r}")


def encode_record(w, record, city):
    code = record_code(record, city)
    parts = record["parts"]
    if not parts:
        raise ValueError("a record has at least one part")
    normalised = copy.deepcopy(record)
    normalised["code"] = code
    for i, (part, out) in enumerate(zip(parts, normalised["parts"])):
        last = i == len(parts) - 1
        if code < 0x80:
            out.update(_encode_geometry(w, part, last))
        elif code < 0xF0:
            out.update(_encode_label(w, record["kind"], part, last))
        else:
            out.update(_encode_mark(w, part, last))
    return normalised


def encode_unit(unit, key_bytes=b"\0\0\0\0"):
    """Unscrambled body and normalised description; key_bytes fill bytes 0-3."""
    groups = unit["groups"]
    city = bool(unit.get("city"))
    if len(groups) > 255 or any(len(g) > 255 for g in groups):
        raise ValueError("at most 255 groups of at most 255 records")
    bodies = _Writer()
    normalised_groups = [[encode_record(bodies, r, city) for r in g] for g in groups]
    head = bytearray(key_bytes) + bytes([len(groups)]) + bytes(len(g) for g in groups)
    head += bytes(r["code"] for g in normalised_groups for r in g)
    normalised = dict(unit, groups=normalised_groups)
    return bytes(head + bodies.out), normalised
