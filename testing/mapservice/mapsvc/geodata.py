"""World geometry in unit codes (X = longitude x 1024, Y = latitude x 1536): the outlines of
mapsvc.japan refined into natural-looking detail, plus clipping and point tests.

Refinement is midpoint displacement whose random numbers are seeded by the segment's own end points,
so a coarse outline is exactly a subset of the fine one and every run gives the same data."""
import bisect
import functools
import math
import random
import struct
import zlib

from . import japan

CODES_PER_DEGREE = (1024.0, 1536.0)
FINE_SEGMENT = 5.0  # unit codes (about 450 m)
COARSE_SEGMENT = 48.0


def to_codes(lon, lat):
    return (lon * CODES_PER_DEGREE[0], lat * CODES_PER_DEGREE[1])


def stable_random(*values):
    """A random source seeded by numbers, the same in every run."""
    seed = zlib.crc32(struct.pack(f"{len(values)}d", *values))
    return random.Random(seed)


def refine(points, closed, roughness, min_length):
    """Midpoint displacement of every segment until it is shorter than min_length."""
    ends = list(points) + ([points[0]] if closed else [])
    out = [ends[0]]
    for a, b in zip(ends, ends[1:]):
        out += _refine_segment(a, b, roughness, min_length)
    return out[:-1] if closed else out


def _refine_segment(a, b, roughness, min_length):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dy)
    if length < min_length:
        return [b]
    offset = stable_random(*a, *b).uniform(-roughness, roughness)
    mid = ((a[0] + b[0]) / 2 - dy * offset, (a[1] + b[1]) / 2 + dx * offset)
    return _refine_segment(a, mid, roughness, min_length) + _refine_segment(mid, b, roughness, min_length)


def bbox(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


class Feature:
    """A named ring or line at two levels of detail, with its bounding box."""

    def __init__(self, name, degrees, closed, roughness, **attributes):
        base = [to_codes(*p) for p in degrees]
        self.name, self.closed = name, closed
        self.coarse = refine(base, closed, roughness, COARSE_SEGMENT)
        self.fine = refine(self.coarse, closed, roughness, FINE_SEGMENT)
        self.box = bbox(self.fine)
        self.__dict__.update(attributes)

    def detail(self, unit_size):
        return self.coarse if unit_size >= 256 else self.fine


def boxes_meet(a, b):
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def clip_polygon(ring, box):
    """Sutherland-Hodgman clipping of a ring to a box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    edges = ((0, x0, 1), (0, x1, -1), (1, y0, 1), (1, y1, -1))
    for axis, limit, sense in edges:
        if not ring:
            break
        out = []
        for i, cur in enumerate(ring):
            prev = ring[i - 1]
            cur_in, prev_in = (cur[axis] - limit) * sense >= 0, (prev[axis] - limit) * sense >= 0
            if cur_in != prev_in:
                t = (limit - prev[axis]) / (cur[axis] - prev[axis])
                out.append(tuple(prev[k] + t * (cur[k] - prev[k]) if k != axis else limit for k in (0, 1)))
            if cur_in:
                out.append(cur)
        ring = out
    return ring


def clip_polyline(line, box):
    """Pieces of a polyline inside a box (Liang-Barsky per segment)."""
    pieces, current = [], []
    for a, b in zip(line, line[1:]):
        clipped = _clip_segment(a, b, box)
        if clipped is None:
            if current:
                pieces.append(current)
            current = []
            continue
        p, q = clipped
        if current and current[-1] == p:
            current.append(q)
        else:
            if current:
                pieces.append(current)
            current = [p, q]
        if q != b:
            pieces.append(current)
            current = []
    if current:
        pieces.append(current)
    return pieces


def _clip_segment(a, b, box):
    t0, t1 = 0.0, 1.0
    d = (b[0] - a[0], b[1] - a[1])
    for p, q in ((-d[0], a[0] - box[0]), (d[0], box[2] - a[0]), (-d[1], a[1] - box[1]), (d[1], box[3] - a[1])):
        if p == 0:
            if q < 0:
                return None
            continue
        t = q / p
        if p < 0:
            t0 = max(t0, t)
        else:
            t1 = min(t1, t)
        if t0 > t1:
            return None
    point = lambda t: a if t == 0 else b if t == 1 else (a[0] + t * d[0], a[1] + t * d[1])
    return point(t0), point(t1)


def inside(ring, x, y):
    crossings = False
    for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            crossings = not crossings
    return crossings


@functools.lru_cache(maxsize=None)
def world():
    """All features, built once."""
    w = {
        "islands": [Feature(n, p, True, 0.2) for n, p in japan.ISLANDS.items()],
        "lakes": [Feature(n, p, True, 0.15) for n, p in japan.LAKES.items()],
        "rivers": [Feature(n, p, False, 0.3) for n, p in japan.RIVERS.items()],
        "cities": [dict(name=n, x=lon * 1024, y=lat * 1536, prefecture=pref, rank=rank)
                   for n, lon, lat, pref, rank in japan.CITIES],
        "mountains": [dict(name=n, x=lon * 1024, y=lat * 1536) for n, lon, lat in japan.MOUNTAINS],
    }
    by_name = {c["name"]: (c["x"] / 1024, c["y"] / 1536) for c in w["cities"]}
    roughness = {"expressway": 0.08, "national": 0.14, "shinkansen": 0.05, "railway": 0.1}
    w["routes"] = [Feature(f"{kind}{number}", [by_name[c] for c in cities], False, roughness[kind],
                           kind=kind, number=number) for kind, number, cities in japan.ROUTES]
    return w


class LandGrid:
    """Which cells of a grid (cell size in unit codes, from the grid origin) hold land: a cell holds
    land when a coast vertex lies in it or its centre lies inside a coast ring. Coast segments are
    shorter than the smallest cell, so this finds every cell the coast passes through."""

    def __init__(self, size, origin):
        self.size, self.origin = size, origin
        self.coast_cells, crossings = set(), {}
        for f in world()["islands"]:
            ring = f.fine
            for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
                self.coast_cells.add(self.cell(ax, ay))
                lo, hi = sorted((ay, by))
                first = math.ceil((lo - origin[1]) / size - 0.5)
                for row in range(first, math.floor((hi - origin[1]) / size - 0.5) + 1):
                    y = origin[1] + (row + 0.5) * size
                    if (ay > y) != (by > y):
                        crossings.setdefault(row, []).append(ax + (y - ay) * (bx - ax) / (by - ay))
        self.crossings = {row: sorted(xs) for row, xs in crossings.items()}

    def cell(self, x, y):
        return (math.floor((x - self.origin[0]) / self.size), math.floor((y - self.origin[1]) / self.size))

    def holds_land(self, col, row):
        if (col, row) in self.coast_cells:
            return True
        x = self.origin[0] + (col + 0.5) * self.size
        return bisect.bisect_left(self.crossings.get(row, ()), x) % 2 == 1


@functools.lru_cache(maxsize=None)
def land_grid(size, origin):
    return LandGrid(size, origin)


def nearest_city(x, y, max_rank=3):
    """(city, distance in kilometres) of the nearest city of at most max_rank."""
    best = None
    for c in world()["cities"]:
        if c["rank"] <= max_rank:
            d = math.hypot((c["x"] - x) / 11.4, (c["y"] - y) / 13.8)
            if best is None or d < best[1]:
                best = (c, d)
    return best


URBAN_RADIUS_KM = {1: 14.0, 2: 7.0, 3: 4.0}


def urban(x, y):
    """True within the built-up area of a city."""
    return any(math.hypot((c["x"] - x) / 11.4, (c["y"] - y) / 13.8) < URBAN_RADIUS_KM[c["rank"]]
               for c in world()["cities"])
