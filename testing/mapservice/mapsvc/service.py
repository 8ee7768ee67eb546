"""The map server's three programs as functions of their query: unit data, scale masks and divisions.
Each answers (status, body); 404 means that no data exist for the key."""
import functools
import json

from . import content, geodata as g
from .division import MESH_SPAN, encode_division
from .mesh import CITY_SCALE_IDS, MeshKey, mesh_key_origin, subdivisions
from .scale_mask import encode_scale_mask
from .scramble import plain_key_bytes, scramble
from .unit_format import encode_unit

# Scale-mask levels and the scale ids whose data their cells record: a level-10 cell stands for
# 1:200,000 and coarser, level 7 for 1:6,250 to 1:100,000, level 4 for the city scales.
SCALE_MASK_LEVELS = {10: 10, 7: 7, 4: 2}
MUNICIPALITY_SUFFIX = {1: "市", 2: "市", 3: "町"}
# Stems of the names of towns and villages away from the cities.
STEMS = ("大野", "高田", "中山", "川上", "吉田", "本郷", "新田", "松川", "石田", "白石", "広瀬", "三好", "上野",
         "小松", "岩井", "長沢", "清水", "平野", "福田", "沢内")


class BadRequest(ValueError):
    pass


def parse_key(query, with_type=False):
    """MeshKey (and the data type) from a parsed query; BadRequest when a field is missing or odd."""
    try:
        key = MeshKey(*(int(query[name][0]) for name in ("MeshCode", "ScaleID", "Xpos", "Ypos")))
    except (KeyError, ValueError):
        raise BadRequest("MeshCode, ScaleID, Xpos and Ypos are required integers") from None
    n = subdivisions(key.scale_id)
    if not (0 <= key.scale_id <= 13 and 0 <= key.xpos < n and 0 <= key.ypos < n and key.mesh_code >= 0):
        raise BadRequest("key out of range")
    if not with_type:
        return key
    kind = query.get("Type", [""])[0]
    if kind not in ("city", "base"):
        raise BadRequest("Type is city or base")
    return key, kind


def _valid_mesh_code(code):
    return code % 10 < 8 and (code // 10) % 10 < 8 and code > 0


def unit_keys(key):
    """Scrambling keys of a unit, the same in every run."""
    rng = g.stable_random(key.mesh_code, key.scale_id, key.xpos, key.ypos)
    return bytes(rng.randrange(256) for _ in range(4))


class MapService:
    def __init__(self, constants):
        self.constants = constants

    @functools.lru_cache(maxsize=4096)
    def unit(self, key, kind):
        """(status, scrambled body, normalised description) of a unit."""
        city = key.scale_id in CITY_SCALE_IDS
        if not _valid_mesh_code(key.mesh_code) or city != (kind == "city"):
            return 404, b"", None
        x, y = mesh_key_origin(key)
        if not content.has_data(key.scale_id, x, y):
            return 404, b"", None
        description = content.unit_description(city, key.scale_id, x, y)
        keys = unit_keys(key)
        plain, normalised = encode_unit(description, plain_key_bytes(keys, self.constants))
        normalised["unit"] = {"type": kind, "meshCode": key.mesh_code, "scaleId": key.scale_id, "xpos": key.xpos,
                              "ypos": key.ypos, "x": x, "y": y, "size": 2 ** key.scale_id,
                              "plain": plain.hex()}
        return 200, scramble(plain, self.constants), normalised

    def unit_reply(self, query):
        status, body, _ = self.unit(*parse_key(query, with_type=True))
        return status, body

    def unit_description_reply(self, query):
        status, _, description = self.unit(*parse_key(query, with_type=True))
        return status, json.dumps(description, ensure_ascii=False).encode("utf-8") if description else b""

    @functools.lru_cache(maxsize=1024)
    def scale_mask(self, key):
        if not _valid_mesh_code(key.mesh_code):
            return 404, b""
        ox, oy = mesh_key_origin(key)
        levels = {}
        for level, scale_id in SCALE_MASK_LEVELS.items():
            if level <= key.scale_id and key.scale_id - level <= 6:
                side, size = 2 ** (key.scale_id - level), 2 ** level
                levels[level] = {(c, r) for c in range(side) for r in range(side)
                                 if content.has_data(scale_id, ox + c * size, oy + r * size)}
        if not any(levels.values()):
            return 404, b""
        return 200, encode_scale_mask(key.scale_id, levels)

    def scale_mask_reply(self, query):
        return self.scale_mask(parse_key(query))

    @functools.lru_cache(maxsize=1024)
    def division(self, key):
        if key.scale_id != 7 or not _valid_mesh_code(key.mesh_code):
            return 404, b""
        ox, oy = mesh_key_origin(key)
        if not content.has_data(7, ox, oy):
            return 404, b""
        return 200, encode_division([municipalities(key, ox, oy)])

    def division_reply(self, query):
        return self.division(parse_key(query))


def _boundary(a, b, wiggle):
    """A boundary line from a to b in mesh-local units; inner lines wander a little."""
    points = g.refine([a, b], False, 0.12, 400.0) if wiggle else [a, b]
    return [(min(MESH_SPAN, max(0, int(round(x)))), min(MESH_SPAN, max(0, int(round(y))))) for x, y in points]


def municipalities(key, ox, oy):
    """A block of municipalities splitting a second-level mesh into a grid of cells that share lines."""
    rng = g.stable_random(key.mesh_code, 7.0)
    cols, rows = rng.choice((1, 2, 3)), rng.choice((1, 2))
    xs = [round(MESH_SPAN * i / cols) for i in range(cols + 1)]
    ys = [round(MESH_SPAN * j / rows) for j in range(rows + 1)]
    lines, number = [], {}
    for j, y in enumerate(ys):  # west to east
        for i in range(cols):
            number[("h", i, j)] = len(lines)
            lines.append(_boundary((xs[i], y), (xs[i + 1], y), 0 < j < rows))
    for i, x in enumerate(xs):  # south to north
        for j in range(rows):
            number[("v", i, j)] = len(lines)
            lines.append(_boundary((x, ys[j]), (x, ys[j + 1]), 0 < i < cols))
    polygons = []
    for j in range(rows):
        for i in range(cols):
            centre = (ox + 128 * (xs[i] + xs[i + 1]) / 2 / MESH_SPAN, oy + 128 * (ys[j] + ys[j + 1]) / 2 / MESH_SPAN)
            city, km = g.nearest_city(*centre)
            if km < 12:
                name = "千代田区" if city["name"] == "東京" else city["name"] + MUNICIPALITY_SUFFIX[city["rank"]]
            else:
                cell = g.stable_random(*centre)
                name = cell.choice(STEMS) + cell.choice(("町", "村"))
            polygons.append({"lines": [(number[("h", i, j)], False), (number[("v", i + 1, j)], False),
                                       (number[("h", i, j + 1)], True), (number[("v", i, j)], True)],
                             "prefecture": city["prefecture"], "name": name})
    return {"lines": lines, "polygons": polygons}
