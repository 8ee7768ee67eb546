"""Map content of one data unit: shapes and labels of the generated Japan, in unit-local coordinates,
as a unit description for mapsvc.unit_format."""
import math

from . import geodata as g
from .classes import AREA, LINE, MARK, SHIELD, SLOT
from .division import PREFECTURES
from .japan import STATION_NAMES, WATERS
from .mesh import X0, Y0

REGION = g.to_codes(122.0, 24.0) + g.to_codes(154.0, 46.0)
CHAR_STEP = 14  # unit-local spacing of characters laid along lines
MAX_RECORDS = 255
FULL_WIDTH_DIGITS = str.maketrans("0123456789", "０１２３４５６７８９")
TOWNS = ("本町", "栄町", "中央", "旭町", "緑町", "東町", "西町", "南町", "北町", "幸町", "末広町", "寿町", "錦町",
         "宮前", "新町", "元町", "大手町", "桜町", "港町", "駅前", "若葉", "昭和町", "泉町", "高砂")
TEMPLES = ("光明寺", "西光寺", "正覚寺", "浄土寺", "法華寺", "薬師寺", "八幡神社", "稲荷神社", "天満宮", "日枝神社")
# Street lattices: (spacing in unit codes, finest scale id shown up to, line class).
STREETS = ((8.0, 5, "street"), (2.0, 3, "lane"), (0.5, 1, "alley"))


class Frame:
    """Maps unit codes to the unit-local 0..255 coordinates of one data unit."""

    def __init__(self, x0, y0, size):
        self.x0, self.y0, self.size = x0, y0, size
        self.box = (x0, y0, x0 + size, y0 + size)

    def local(self, p):
        return ((p[0] - self.x0) * 255.0 / self.size, (p[1] - self.y0) * 255.0 / self.size)

    def ints(self, points):
        out = []
        for p in points:
            q = tuple(int(round(v)) for v in self.local(p))
            if not out or out[-1] != q:
                out.append(q)
        return out

    def holds(self, p):
        x, y = self.local(p)
        return 0 <= x <= 255 and 0 <= y <= 255


def _even(v):
    return int(round(v / 2.0)) * 2


def _decimate(points, limit=4097):
    step = -(-len(points) // limit)
    return points[::step] if step > 1 else points


def _polygon(index, rings, frame):
    parts = []
    for ring in rings:
        pts = frame.ints(ring)
        if len(pts) > 1 and pts[0] == pts[-1]:
            pts.pop()
        if len(pts) >= 3:
            parts.append({"points": [list(p) for p in _decimate(pts)]})
    return {"type": "polygon", "index": index, "parts": parts} if parts else None


def _polyline(kind, pieces, frame, wide=False, patterned=False):
    table, index = LINE[kind]
    parts = []
    for piece in pieces:
        pts = frame.ints(piece)
        if len(pts) >= 2:
            parts.append({"points": [list(p) for p in _decimate(pts)]})
    if not parts:
        return None
    return {"type": "polyline", "table": table, "index": index, "wide": wide, "patterned": patterned,
            "parts": parts}


def _ring_area(ring):
    return abs(sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(ring, ring[1:] + ring[:1]))) / 2


class UnitBuilder:
    def __init__(self, city, scale_id, x0, y0):
        self.city, self.sid = city, scale_id
        self.frame = Frame(x0, y0, 2 ** scale_id)
        self.groups = []
        self.labels, self.marks = [], []

    # --- shapes ---------------------------------------------------------------------------------

    def add_group(self, records):
        records = [r for r in records if r]
        for i in range(0, len(records), MAX_RECORDS):
            self.groups.append(records[i:i + MAX_RECORDS])

    def coast(self):
        frame, areas = self.frame, AREA[self.city]
        pieces = list(g.land_pieces(frame.x0, frame.y0, frame.size))
        self.land = pieces
        self.all_land = len(pieces) == 1 and _ring_area(pieces[0]) >= 0.999 * frame.size ** 2
        self.no_land = not pieces
        records = []
        if not self.all_land:
            x0, y0, x1, y1 = frame.box
            records.append(_polygon(areas["sea"], [[(x0, y0), (x0, y1), (x1, y1), (x1, y0)]], frame))
            records.append(_polygon(areas["land"], pieces, frame))
        lakes = [ring for f in g.world()["lakes"] if g.boxes_meet(f.box, frame.box)
                 for ring in [g.clip_polygon(f.detail(frame.size), frame.box)] if ring]
        records.append(_polygon(areas["lake"], lakes, frame))
        self.add_group(records)

    def is_land(self, p):
        return self.all_land or (not self.no_land and g.is_land(*p))

    def rivers(self):
        if self.sid > 11:
            return
        records = []
        for f in g.world()["rivers"]:
            if g.boxes_meet(f.box, self.frame.box):
                records.append(_polyline("river", f.pieces_in(self.frame.box), self.frame, wide=self.sid <= 8))
                self.river_name(f)
        self.add_group(records)

    def routes(self):
        """Trunk roads and railways, one group per kind so that casings go under all inner lines."""
        shown = {"national": 11, "expressway": 13, "shinkansen": 13, "railway": 11}
        for kind in ("national", "expressway", "shinkansen", "railway"):
            if self.sid > shown[kind]:
                continue
            records = []
            for f in g.world()["routes"]:
                if f.kind != kind or not g.boxes_meet(f.box, self.frame.box):
                    continue
                pieces = f.pieces_in(self.frame.box)
                record = _polyline(kind, pieces, self.frame, wide=kind in ("national", "expressway", "shinkansen"),
                                   patterned=kind == "railway")
                records.append(record)
                if record and kind in SHIELD:
                    self.route_marks(f, record)
            self.add_group(records)

    def route_marks(self, feature, record):
        part = max(record["parts"], key=lambda p: len(p["points"]))
        points = part["points"]
        mid = points[len(points) // 2]
        x, y = min(_even(mid[0]), 254), min(_even(mid[1]), 254)
        self.marks.append({"x": x, "y": y, "shield": SHIELD[feature.kind], "number": feature.number})
        if feature.kind == "national" and 3 <= self.sid <= 8 and len(points) >= 2:
            a, b = points[max(0, len(points) // 2 - 1)], points[min(len(points) - 1, len(points) // 2 + 1)]
            degrees = math.degrees(math.atan2(b[1] - a[1], b[0] - a[0])) % 180
            self.labels.append({"type": "label", "kind": 4, "slot": SLOT["road"], "parts": [{
                "text": f"国道{feature.number}号".translate(FULL_WIDTH_DIGITS), "size": 1, "variant": 0,
                "x": max(0, min(255, a[0])), "y": max(0, min(255, a[1])), "angle": int(round(degrees / 2)) % 180}]})

    def streets(self):
        if self.sid > 6 or not self.near_city(20.0):
            return
        x0, y0, x1, y1 = self.frame.box
        if self.sid <= 6:
            self.prefectural_roads()
        for spacing, finest, kind in STREETS:
            if self.sid > finest:
                continue
            records = []
            for axis in (0, 1):
                lo, hi = (x0, x1) if axis == 0 else (y0, y1)
                for k in range(math.ceil(lo / spacing), math.floor(hi / spacing) + 1):
                    record = _polyline(kind, self.street_runs(axis, k, spacing), self.frame)
                    records.append(record)
                    if record and kind == "street" and self.sid <= 4:
                        self.street_name(axis, k, record)
            self.add_group(records)

    def street_name(self, axis, k, record):
        rng = g.stable_random(axis, k, 1.0)
        name = rng.choice(TOWNS).rstrip("町") + rng.choice(("通り", "大通り", "銀座通り", "中央通り"))
        part = max(record["parts"], key=lambda p: len(p["points"]))
        line = part["points"]
        if self.sid <= 2:  # at city scales the name spreads over the neighbouring units: 12-bit points
            a, b = line[0], line[-1]
            length = math.hypot(b[0] - a[0], b[1] - a[1]) or 1.0
            step = (CHAR_STEP * 8 * (b[0] - a[0]) / length, CHAR_STEP * 8 * (b[1] - a[1]) / length)
            middle, half = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2), (len(name) - 1) / 2
            points = [[round(middle[0] + (i - half) * step[0]), round(middle[1] + (i - half) * step[1])]
                      for i in range(len(name))]
            if all(-512 <= v <= 767 for p in points for v in p):
                self.labels.append({"type": "label", "kind": 6, "slot": SLOT["road"], "parts": [{
                    "text": name, "size": 2, "variant": 1, "points": points}]})
        else:
            self.name_along(name, line, 1)

    def street_runs(self, axis, k, spacing, samples=16):
        """Runs of the k-th lattice street that lie in built-up land, clipped to the unit."""
        rng = g.stable_random(axis, k, spacing)
        wave, phase = rng.uniform(3, 7) * spacing, rng.uniform(0, 2 * math.pi)
        lo, hi = (self.frame.box[1], self.frame.box[3]) if axis == 0 else (self.frame.box[0], self.frame.box[2])
        runs, run = [], []
        for i in range(samples + 1):
            t = lo + (hi - lo) * i / samples
            across = k * spacing + 0.12 * spacing * math.sin(2 * math.pi * t / wave + phase)
            p = (across, t) if axis == 0 else (t, across)
            if g.urban(*p) and self.is_land(p):
                run.append(p)
            else:
                runs.append(run)
                run = []
        runs.append(run)
        return [piece for r in runs if len(r) >= 2 for piece in g.clip_polyline(r, self.frame.box)]

    def prefectural_roads(self):
        spacing = 32.0
        x0, y0, x1, y1 = self.frame.box
        records = []
        for axis in (0, 1):
            lo, hi = (x0, x1) if axis == 0 else (y0, y1)
            for k in range(math.ceil(lo / spacing), math.floor(hi / spacing) + 1):
                record = _polyline("prefectural", self.street_runs(axis, k, spacing), self.frame, wide=True)
                if record:
                    records.append(record)
                    number = 100 + abs(k * 7 + axis * 13) % 400
                    points = record["parts"][0]["points"]
                    mid = points[len(points) // 2]
                    self.marks.append({"x": min(_even(mid[0]), 254), "y": min(_even(mid[1]), 254),
                                       "shield": SHIELD["prefectural"], "number": number})
        self.add_group(records)

    def buildings(self):
        if not self.city or not self.near_city(15.0):
            return
        spacing = STREETS[-1][0]
        x0, y0, x1, y1 = self.frame.box
        records = []
        for i in range(math.floor(x0 / spacing), math.ceil(x1 / spacing)):
            for j in range(math.floor(y0 / spacing), math.ceil(y1 / spacing)):
                centre = ((i + 0.5) * spacing, (j + 0.5) * spacing)
                rng = g.stable_random(i, j, spacing)
                if not (g.urban(*centre) and self.is_land(centre)) or rng.random() > 0.8:
                    continue
                inset = [rng.uniform(0.12, 0.3) * spacing for _ in range(4)]
                rect = [(i * spacing + inset[0], j * spacing + inset[1]),
                        (i * spacing + inset[0], (j + 1) * spacing - inset[3]),
                        ((i + 1) * spacing - inset[2], (j + 1) * spacing - inset[3]),
                        ((i + 1) * spacing - inset[2], j * spacing + inset[1])]
                areas = AREA[True]
                index = areas["park"] if rng.random() < 0.08 else rng.choice(areas["buildings"])
                records.append(_polygon(index, [g.clip_polygon(rect, self.frame.box)], self.frame))
                if rng.random() < 0.12:
                    self.facility(centre, rng)
        self.add_group(records)

    def near_city(self, km):
        cx, cy = self.frame.x0 + self.frame.size / 2, self.frame.y0 + self.frame.size / 2
        return g.nearest_place(cx, cy, max_rank=3)[1] < km + self.frame.size / 10

    # --- labels ---------------------------------------------------------------------------------

    def cities(self):
        """Place names with their office marks, the larger places first; a place is left out where
        it would cover the name of a larger or earlier one."""
        max_rank = 1 if self.sid >= 12 else 2 if self.sid >= 10 else 3 if self.sid >= 8 else 4
        shown = sorted((p for p in g.world()["places"].in_box(self.frame.box)
                        if p.rank <= max_rank and (p.municipality or self.sid >= 10)),
                       key=lambda p: (p.rank, not p.capital, p.name))
        taken = []
        for c in shown:
            x, y = (int(round(v)) for v in self.frame.local((c.x, c.y)))
            y = min(_even(y), 254)
            if any(abs(x - tx) < 8 * len(c.name) and abs(y - ty) < 12 for tx, ty in taken):
                continue
            taken.append((x, y))
            mark = MARK["prefecture_office" if c.capital else "city_office" if c.rank <= 3 else "town_office"]
            size = max(0, 4 - c.rank) if self.sid >= 5 else 3
            vertical = c.rank >= 3 and len(c.name) <= 3 and self.sid % 2 == 1
            head = {"text": c.name, "size": size, "x": x, "y": y, "mark": mark, "placement": int(c.capital)}
            head.update({"variant": 1, "dx": 12, "dy": 6} if c.rank == 1 else {"variant": 0, "dx": 3, "dy": 1})
            parts = [head]
            if c.capital and self.sid <= 9:
                parts.append({"text": PREFECTURES[c.prefecture], "size": 0, "variant": 0, "x": x, "y": y,
                              "dx": 3, "dy": -3, "mark": 0})
            self.labels.append({"type": "label", "kind": 3 if vertical else 2, "slot": SLOT["city"], "parts": parts})

    def stations(self):
        if self.sid > 7:
            return
        for c in g.world()["places"].in_box(self.frame.box):
            if c.name not in g.world()["rail_places"]:
                continue
            x, y = (int(round(v)) for v in self.frame.local((c.x, c.y)))
            sx, sy = min(255, x + 6), max(0, min(254, _even(y - 6)))
            name = STATION_NAMES.get(c.name, c.name.rstrip("市")) + "駅"
            self.labels.append({"type": "label", "kind": 3, "slot": SLOT["station"], "parts": [{
                "text": name, "size": 1, "variant": 1, "x": sx, "y": sy, "dx": -10, "dy": 4,
                "mark": MARK["station"]}]})

    def mountains(self):
        if self.sid > 11:
            return
        for i, m in enumerate(g.world()["mountains"]):
            p = (m["x"], m["y"])
            if not self.frame.holds(p):
                continue
            x, y = (int(round(v)) for v in self.frame.local(p))
            self.marks.append({"x": min(_even(x), 254), "y": min(_even(y), 254), "mark": MARK["mountain"]})
            if i % 2:
                self.labels.append({"type": "label", "kind": 1, "slot": SLOT["mountain"], "parts": [{
                    "text": m["name"], "size": 2, "x": min(255, x + 4), "y": max(0, y - 4)}]})
            else:
                self.labels.append({"type": "label", "kind": 0, "slot": SLOT["mountain"], "parts": [{
                    "text": m["name"], "size": 2, "x": x, "y": max(0, y - 8)}]})

    def waters(self):
        for name, a, b in WATERS:
            pa, pb = g.to_codes(*a), g.to_codes(*b)
            mid = ((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2)
            if not self.frame.holds(mid):
                continue
            sea = name.endswith("海") and len(name) >= 3 and name != "瀬戸内海"
            strait = name.endswith(("海峡", "水道"))
            if (sea and self.sid < 9) or (not sea and not 5 <= self.sid <= 10):
                continue
            la, lb, lm = self.frame.local(pa), self.frame.local(pb), self.frame.local(mid)
            length = math.hypot(lb[0] - la[0], lb[1] - la[1]) or 1.0
            k = len(name)
            ux, uy = (lb[0] - la[0]) / length, (lb[1] - la[1]) / length
            step = CHAR_STEP * (2 if sea else 1)
            points = [(lm[0] + (i - (k - 1) / 2) * step * ux, lm[1] + (i - (k - 1) / 2) * step * uy)
                      for i in range(k)]
            if strait:
                self.labels.append({"type": "label", "kind": 6, "slot": SLOT["water"], "parts": [{
                    "text": name, "size": 2, "variant": 1, "points": [[round(x), round(y)] for x, y in points]}]})
            elif sea:
                self.labels.append({"type": "label", "kind": 6, "slot": SLOT["water"], "parts": [{
                    "text": name, "size": 3, "variant": 0,
                    "points": [[round(x), round(y)] for x, y in (points[0], points[-1])]}]})
            else:
                ends = [[_even(x), _even(y)] for x, y in (points[0], points[-1])]
                if all(-128 <= v <= 382 for p in ends for v in p):
                    self.labels.append({"type": "label", "kind": 4, "slot": SLOT["water"], "parts": [{
                        "text": name, "size": 2, "variant": 1, "points": ends}]})

    def river_name(self, feature):
        if not 5 <= self.sid <= 10:
            return
        line = [self.frame.local(p) for p in feature.fine]
        self.name_along(feature.name, line, 1)

    def name_along(self, name, line, size, spacing=CHAR_STEP):
        """A label along a line in unit-local coordinates, its characters `spacing` apart from the
        vertex nearest the unit's centre: kind 5 while points fit its byte coordinates, else kind 6."""
        inside = [i for i, (x, y) in enumerate(line) if 0 <= x <= 255 and 0 <= y <= 255]
        if not inside:
            return
        i = min(inside, key=lambda i: (line[i][0] - 128) ** 2 + (line[i][1] - 128) ** 2)
        points, travelled = [line[i]], 0.0
        while len(points) < len(name) and i + 1 < len(line):
            a, b = line[i], line[i + 1]
            length = math.hypot(b[0] - a[0], b[1] - a[1])
            while length and travelled + length >= spacing and len(points) < len(name):
                t = (spacing - travelled) / length
                a = (a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]))
                length, travelled = math.hypot(b[0] - a[0], b[1] - a[1]), 0.0
                points.append(a)
            travelled += length
            i += 1
        if len(points) < len(name):
            return
        even = [[_even(x), _even(y)] for x, y in points]
        if all(-128 <= v <= 382 for p in even for v in p):
            small = all(-16 <= b[k] - a[k] <= 14 for a, b in zip(even, even[1:]) for k in (0, 1))
            part = {"text": name, "size": size, "variant": 0 if small else 1, "points": even}
            self.labels.append({"type": "label", "kind": 5, "slot": SLOT["water"], "parts": [part]})
        else:
            part = {"text": name, "size": size, "variant": 1, "points": [[round(x), round(y)] for x, y in points]}
            if all(-512 <= v <= 767 for p in part["points"] for v in p):
                self.labels.append({"type": "label", "kind": 6, "slot": SLOT["road"], "parts": [part]})

    def districts(self):
        if self.sid > 5 or not self.near_city(12.0):
            return
        spacing = STREETS[0][0]
        x0, y0, x1, y1 = self.frame.box
        for i in range(math.floor(x0 / spacing), math.ceil(x1 / spacing)):
            for j in range(math.floor(y0 / spacing), math.ceil(y1 / spacing)):
                centre = ((i + 0.5) * spacing, (j + 0.5) * spacing)
                if not (self.frame.holds(centre) and g.urban(*centre) and self.is_land(centre)):
                    continue
                rng = g.stable_random(i, j, 77.0)
                x, y = (int(round(v)) for v in self.frame.local(centre))
                text = f"{rng.choice(TOWNS)}\n{rng.randint(1, 5)}丁目".translate(FULL_WIDTH_DIGITS)
                self.labels.append({"type": "label", "kind": rng.choice((0, 1)), "slot": SLOT["district"],
                                    "parts": [{"text": text, "size": 0, "x": x, "y": y}]})

    def facility(self, centre, rng):
        if not self.frame.holds(centre):
            return
        kind = rng.choice(("temple", "school", "post_office", "hospital", "police"))
        x, y = (int(round(v)) for v in self.frame.local(centre))
        x, y = min(_even(x), 254), min(_even(y), 254)
        if kind == "temple":
            name = rng.choice(TEMPLES)
            mark = MARK["shrine"] if name.endswith(("社", "宮")) else MARK["temple"]
        else:
            name = {"school": "小学校", "post_office": "郵便局", "hospital": "病院", "police": "交番"}[kind]
            name, mark = rng.choice(TOWNS) + name, MARK[kind]
        self.labels.append({"type": "label", "kind": 2, "slot": SLOT["facility"], "parts": [{
            "text": name, "size": 1, "variant": 0, "x": x, "y": y, "dx": 2, "dy": -2, "mark": mark}]})

    def finish(self):
        records = list(self.labels)
        if self.marks:
            records.append({"type": "marks", "parts": self.marks})
        self.add_group(records)
        return {"city": self.city, "groups": self.groups}


def unit_description(city, scale_id, x0, y0):
    b = UnitBuilder(city, scale_id, x0, y0)
    b.coast()
    b.buildings()
    b.rivers()
    b.streets()
    b.routes()
    b.cities()
    b.stations()
    b.mountains()
    b.waters()
    b.districts()
    return b.finish()


# --- where data exist -------------------------------------------------------------------------------

def _mesh_box(x, y, size):
    ax, ay = X0 + (x - X0) // size * size, Y0 + (y - Y0) // size * size
    return (ax, ay, ax + size, ay + size)


def has_data(scale_id, x, y):
    """Whether the unit of that scale holding unit code (x, y) exists: scale ids 8-13 in the primary
    meshes of the region (a unit larger than a primary mesh when it reaches the region), 3-7 in
    second-level meshes that hold land of Japan, 0-2 in built-up eighths of a second-level mesh. The
    scale masks record the same three tiers."""
    if scale_id >= 8:
        return g.boxes_meet(_mesh_box(x, y, max(1024, 2 ** scale_id)), REGION)
    if scale_id >= 3:
        return _japan_cell(x, y, 128)
    cx, cy = _mesh_box(x, y, 16)[:2]
    return g.urban(cx + 8, cy + 8) and _japan_cell(x, y, 16)


def _japan_cell(x, y, size):
    return g.world()["japan"].cell_holds_land(*g.grid_cell(x, y, size), size)
