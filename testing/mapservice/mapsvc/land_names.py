"""The municipalities of a second-level mesh as division data: each municipality owns the land that
lies nearer to its position than to any other municipality's (its Voronoi cell), clipped to Japan's
land, so that a point at sea lies in no polygon."""
from . import geodata as g
from .division import MESH_SPAN

MESH_CODES = 128  # unit codes across a second-level mesh
MAX_LINE_POINTS = 4097
MAX_LINES_PER_BLOCK = 2048
MAX_REFERENCES = 287


def _cell(site, others, box):
    """The convex region of the box nearer to `site` than to every other site, in the km-scaled
    metric of geodata.km (its bisectors are straight lines in unit codes too)."""
    kx, ky = g.CODES_PER_KM
    x0, y0, x1, y1 = box
    ring = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    su, sv = site.x / kx, site.y / ky
    for t in others:
        tu, tv = t.x / kx, t.y / ky
        a, b = 2 * (tu - su) / kx, 2 * (tv - sv) / ky
        ring = g.clip_half_plane(ring, a, b, tu * tu + tv * tv - su * su - sv * sv)
        if len(ring) < 3:
            return []
    return ring


def _clip_to_convex(ring, cell):
    """A ring clipped to a convex ring (clockwise or not) by each of its edges' half-planes."""
    area2 = sum(ax * by - bx * ay for (ax, ay), (bx, by) in zip(cell, cell[1:] + cell[:1]))
    sense = 1 if area2 > 0 else -1  # anticlockwise cells keep the left side of each edge
    for (ax, ay), (bx, by) in zip(cell, cell[1:] + cell[:1]):
        # left of a->b: (bx - ax)(y - ay) - (by - ay)(x - ax) >= 0
        a, b = sense * (by - ay), -sense * (bx - ax)
        ring = g.clip_half_plane(ring, a, b, a * ax + b * ay)
        if len(ring) < 3:
            return []
    return ring


def candidates(box):
    """Municipalities whose cells can reach the box: a site farther from the box's centre than the
    nearest site by more than the box's diagonal owns no point of the box."""
    index = g.world()["municipalities"]
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    nearest, d0 = index.nearest(cx, cy)
    if nearest is None:
        return []
    diagonal = g.km(box[0], box[1], box[2], box[3])
    return sorted(index.near(cx, cy, d0 + diagonal), key=lambda p: (p.x, p.y))


def municipality_rings(ox, oy):
    """[(place, ring in unit codes)] of the mesh whose south-west corner is (ox, oy)."""
    box = (ox, oy, ox + MESH_CODES, oy + MESH_CODES)
    land = g.land_pieces(ox, oy, MESH_CODES, japan_only=True)
    if not land:
        return []
    sites = candidates(box)
    out = []
    for site in sites:
        cell = _cell(site, [t for t in sites if t is not site], box)
        if not cell:
            continue
        for piece in land:
            ring = _clip_to_convex(piece, cell)
            if len(ring) >= 3:
                out.append((site, ring))
    return out


def _local(ring, ox, oy):
    """A ring in mesh-local units 0..4095, without repeated points."""
    out = []
    for x, y in ring:
        p = tuple(min(MESH_SPAN, max(0, int(round((v - o) * MESH_SPAN / MESH_CODES)))) for v, o in ((x, ox), (y, oy)))
        if not out or out[-1] != p:
            out.append(p)
    if len(out) > 1 and out[0] == out[-1]:
        out.pop()
    return out


def _area2(ring):
    return sum(ax * by - bx * ay for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]))


def division_blocks(ox, oy):
    """Blocks for mapsvc.division.encode_division: every polygon's ring is cut into lines of its own
    (consecutive lines share their end points), and blocks are started so that line numbers fit."""
    blocks, block = [], {"lines": [], "polygons": []}
    for site, ring in municipality_rings(ox, oy):
        points = _local(ring, ox, oy)
        if len(points) < 3 or _area2(points) == 0:
            continue
        closed = points + points[:1]
        step = MAX_LINE_POINTS - 1
        lines = [closed[i:i + step + 1] for i in range(0, len(closed) - 1, step)]
        if len(lines) > MAX_REFERENCES:
            continue
        if len(block["lines"]) + len(lines) > MAX_LINES_PER_BLOCK:
            blocks.append(block)
            block = {"lines": [], "polygons": []}
        first = len(block["lines"])
        block["lines"] += lines
        block["polygons"].append({"lines": [(first + i, False) for i in range(len(lines))],
                                  "prefecture": site.prefecture, "name": site.name})
    if block["polygons"]:
        blocks.append(block)
    return blocks

