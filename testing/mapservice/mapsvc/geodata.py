"""World geometry in unit codes (X = longitude x 1024, Y = latitude x 1536): the land and the places
of the open data (mapsvc.opendata), the hand-made features of mapsvc.japan, and the indexes that let
a unit be made in milliseconds: land by rows for point tests, land clipped to aligned boxes (each
box clipped from its parent's pieces), places by buckets.

Hand-made lines are refined by midpoint displacement whose random numbers are seeded by the
segment's own end points, so every run gives the same data."""
import functools
import math
from dataclasses import dataclass

from . import japan, opendata
from .geometry import (bbox, boxes_meet, clip_half_plane, clip_polygon, clip_polyline, inside,  # noqa: F401
                       refine, stable_random, to_codes)

FINE_SEGMENT = 5.0  # unit codes (about 450 m)
COARSE_SEGMENT = 48.0
X0, Y0 = 0x1A800, 0x4400  # origin of the unit grid (106 E, 11 20' N)
TOP_BOX = 8192  # the largest aligned box land is clipped to (a unit of 1:6,400,000)
CODES_PER_KM = (11.4, 13.8)  # about right across Japan
URBAN_RADIUS_KM = {1: 14.0, 2: 7.0, 3: 3.0, 4: 1.5}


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

    def pieces_in(self, box):
        """The line's runs on land clipped to a box: only the chunks whose boxes meet it are clipped,
        and pieces that continue each other across chunks are joined again."""
        pieces = []
        for chunk_box, chunk in (self.coarse_chunks if box[2] - box[0] >= 256 else self.fine_chunks):
            if not boxes_meet(chunk_box, box):
                continue
            for piece in clip_polyline(chunk, box):
                if pieces and pieces[-1][-1] == piece[0]:
                    pieces[-1] = pieces[-1] + piece[1:]
                else:
                    pieces.append(piece)
        return pieces


class LandIndex:
    """Land rings with their edges filed by rows of ROW unit codes, for even-odd point tests that
    look at the edges of one row only."""
    ROW = 16.0

    def __init__(self, rings):
        self.rings = rings
        self.rows = {}
        for ring in rings:
            for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
                if ay == by:
                    continue
                edge = (ax, ay, bx, by)
                for row in range(math.floor(min(ay, by) / self.ROW), math.floor(max(ay, by) / self.ROW) + 1):
                    self.rows.setdefault(row, []).append(edge)

    def holds(self, x, y):
        crossings = False
        for ax, ay, bx, by in self.rows.get(math.floor(y / self.ROW), ()):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                crossings = not crossings
        return crossings

    @functools.lru_cache(maxsize=None)
    def coast_cells(self, size):
        """Cells (column, row from the grid origin) that a coast passes through, found by walking
        every edge in steps of a quarter cell."""
        cells = set()
        for ring in self.rings:
            for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
                steps = max(1, math.ceil(math.hypot(bx - ax, by - ay) / (size / 4)))
                for i in range(steps + 1):
                    t = i / steps
                    cells.add(grid_cell(ax + t * (bx - ax), ay + t * (by - ay), size))
        return frozenset(cells)

    def cell_holds_land(self, col, row, size):
        """Whether a cell of the grid holds land: a coast passes through it or its centre is land."""
        return ((col, row) in self.coast_cells(size)
                or self.holds(X0 + (col + 0.5) * size, Y0 + (row + 0.5) * size))

    @functools.lru_cache(maxsize=16384)
    def pieces(self, size, col, row):
        """The land inside an aligned box (from the grid origin), as clipped rings."""
        box = (X0 + col * size, Y0 + row * size, X0 + (col + 1) * size, Y0 + (row + 1) * size)
        parent = self.rings if size >= TOP_BOX else self.pieces(size * 2, col // 2, row // 2)
        out = []
        for ring in parent:
            if boxes_meet(bbox(ring), box):
                clipped = clip_polygon(ring, box)
                if len(clipped) >= 3:
                    out.append(clipped)
        return tuple(out)


def grid_cell(x, y, size):
    return math.floor((x - X0) / size), math.floor((y - Y0) / size)


@dataclass(frozen=True)
class Place:
    name: str
    prefecture: int
    x: float
    y: float
    rank: int  # 1 the largest cities ... 4 towns and villages
    capital: bool
    municipality: bool  # False for places that are no municipality of their own ("東京")


def _rank(name):
    if name in japan.LARGEST_CITIES:
        return 1
    if name in japan.LARGE_CITIES or (name in japan.CAPITALS and not name.endswith("区")):
        return 2
    return 3 if name.endswith(("市", "区")) else 4


def _places():
    entries = [(m.name, m.prefecture, m.x, m.y, True) for m in opendata.municipalities()]
    entries += [(name, pref, *to_codes(lon, lat), name != "東京") for name, pref, lon, lat in japan.EXTRA_PLACES]
    return [Place(name, pref, x, y, _rank(name), japan.CAPITALS[pref] == name or name == "東京", municipal)
            for name, pref, x, y, municipal in entries]


def km(ax, ay, bx, by):
    return math.hypot((ax - bx) / CODES_PER_KM[0], (ay - by) / CODES_PER_KM[1])


class PlaceIndex:
    """Places filed by buckets of BUCKET unit codes."""
    BUCKET = 128

    def __init__(self, places):
        self.places = places
        self.buckets = {}
        for p in places:
            self.buckets.setdefault(self.bucket(p.x, p.y), []).append(p)

    def bucket(self, x, y):
        return math.floor(x / self.BUCKET), math.floor(y / self.BUCKET)

    def in_box(self, box):
        c0, r0 = self.bucket(box[0], box[1])
        c1, r1 = self.bucket(box[2], box[3])
        if (c1 - c0 + 1) * (r1 - r0 + 1) > len(self.buckets):
            found = self.places
        else:
            found = [p for c in range(c0, c1 + 1) for r in range(r0, r1 + 1) for p in self.buckets.get((c, r), ())]
        return [p for p in found if box[0] <= p.x <= box[2] and box[1] <= p.y <= box[3]]

    def near(self, x, y, radius_km):
        rx, ry = radius_km * CODES_PER_KM[0], radius_km * CODES_PER_KM[1]
        return [p for p in self.in_box((x - rx, y - ry, x + rx, y + ry)) if km(p.x, p.y, x, y) <= radius_km]

    def nearest(self, x, y, accept=lambda p: True):
        """(place, distance in km) of the nearest accepted place, searching ever wider boxes."""
        radius = 8.0
        while True:
            found = [(km(p.x, p.y, x, y), i, p) for i, p in enumerate(self.near(x, y, radius)) if accept(p)]
            if found:
                d, _, p = min(found)
                return p, d
            if radius > 4000:
                return None, math.inf
            radius *= 2


@functools.lru_cache(maxsize=None)
def world():
    """All features and indexes, built once."""
    land, japan_land = opendata.coastlines()
    w = {
        "land": LandIndex(land),
        "japan": LandIndex(japan_land),
        "lakes": [Feature(n, p, True, 0.15) for n, p in japan.LAKES.items()],
        "mountains": [dict(name=n, x=lon * 1024, y=lat * 1536) for n, lon, lat in japan.MOUNTAINS],
    }
    places = _places()
    w["places"] = PlaceIndex(places)
    w["municipalities"] = PlaceIndex([p for p in places if p.municipality])
    w["rivers"] = [_on_land(Feature(n, p, False, 0.3), w["land"]) for n, p in japan.RIVERS.items()]
    by_name = {}
    for p in places:
        by_name.setdefault(p.name, []).append(p)
    routes = []
    roughness = {"expressway": 0.08, "national": 0.14, "shinkansen": 0.05, "railway": 0.1}
    for kind, number, names in japan.ROUTES:
        ends = []
        for name in names:
            if len(by_name.get(name, ())) != 1:
                raise ValueError(f"route place {name} is not one place of the data")
            ends.append((by_name[name][0].x / 1024, by_name[name][0].y / 1536))
        feature = Feature(f"{kind}{number}", ends, False, roughness[kind], kind=kind, number=number)
        routes.append(_on_land(feature, w["land"]))
    w["routes"] = routes
    w["rail_places"] = {n for kind, _, names in japan.ROUTES if kind in ("railway", "shinkansen") for n in names}
    return w


CHUNK = 32  # points of a line clipped together


def _on_land(feature, land):
    """Splits a line feature into the runs of its vertices that lie on land, cut into chunks of
    CHUNK points (neighbours share an end point) with their bounding boxes."""
    def chunks(points):
        runs, run = [], []
        for p in points:
            if land.holds(*p):
                run.append(p)
            else:
                runs.append(run)
                run = []
        runs.append(run)
        return [(bbox(run[i:i + CHUNK + 1]), run[i:i + CHUNK + 1])
                for run in runs if len(run) >= 2 for i in range(0, len(run) - 1, CHUNK)]
    feature.coarse_chunks, feature.fine_chunks = chunks(feature.coarse), chunks(feature.fine)
    return feature


def land_pieces(x0, y0, size, japan_only=False):
    """Land rings clipped to the box of `size` unit codes at (x0, y0). Boxes aligned to the grid
    come from the index's cache; another box is clipped from the smallest aligned box holding it."""
    index = world()["japan" if japan_only else "land"]
    cover = size
    while cover < TOP_BOX and grid_cell(x0, y0, cover) != grid_cell(x0 + size * 0.999, y0 + size * 0.999, cover):
        cover *= 2
    col, row = grid_cell(x0, y0, cover)
    pieces = index.pieces(cover, col, row)
    if cover == size and (X0 + col * size, Y0 + row * size) == (x0, y0):
        return pieces
    box = (x0, y0, x0 + size, y0 + size)
    return tuple(r for r in (clip_polygon(ring, box) for ring in pieces if boxes_meet(bbox(ring), box)) if len(r) >= 3)


def is_land(x, y):
    return world()["land"].holds(x, y)


def nearest_place(x, y, max_rank=4):
    return world()["places"].nearest(x, y, lambda p: p.rank <= max_rank)


@functools.lru_cache(maxsize=65536)
def _urban_candidates(col, row):
    """Places whose built-up area reaches the bucket (col, row) of the place index."""
    size = PlaceIndex.BUCKET
    box = (col * size, row * size, (col + 1) * size, (row + 1) * size)
    out = []
    for p in world()["places"].near((box[0] + box[2]) / 2, (box[1] + box[3]) / 2, 14.0 + km(*box)):
        nx, ny = min(max(p.x, box[0]), box[2]), min(max(p.y, box[1]), box[3])
        if km(p.x, p.y, nx, ny) < URBAN_RADIUS_KM[p.rank]:
            out.append(p)
    return tuple(out)


def urban(x, y):
    """True within the built-up area of a place."""
    return any(km(p.x, p.y, x, y) < URBAN_RADIUS_KM[p.rank]
               for p in _urban_candidates(*world()["places"].bucket(x, y)))
