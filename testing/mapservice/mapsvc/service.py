"""The map server's three programs as functions of their query: unit data, scale masks and divisions.
Each answers (status, body); 404 means that no data exist for the key."""
import functools
import json

from . import content, geodata as g
from .division import encode_division
from .land_names import division_blocks
from .mesh import CITY_SCALE_IDS, MeshKey, mesh_key_origin, subdivisions
from .scale_mask import encode_scale_mask
from .scramble import HEADER_LENGTH, plain_key_bytes, scramble
from .unit_format import encode_unit

# Scale-mask levels and the scale ids whose data their cells record: a level-10 cell stands for
# 1:200,000 and coarser, level 7 for 1:6,250 to 1:100,000, level 4 for the city scales.
SCALE_MASK_LEVELS = {10: 10, 7: 7, 4: 2}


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
        # A unit without records is shorter than the scrambled header; a viewer refuses such a body,
        # so it is padded (a decoder ignores bytes after the last record).
        plain += bytes(max(0, HEADER_LENGTH - len(plain)))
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
        blocks = division_blocks(*mesh_key_origin(key))
        if not blocks:
            return 404, b""
        return 200, encode_division(blocks)

    def division_reply(self, query):
        return self.division(parse_key(query))

