"""Plane geometry on unit codes: deterministic refinement of outlines, clipping to boxes and
convex cells, and point-in-ring tests."""
import math
import random
import struct
import zlib

CODES_PER_DEGREE = (1024.0, 1536.0)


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


def clip_half_plane(ring, a, b, c):
    """The part of a ring where a x + b y <= c (Sutherland-Hodgman against one line)."""
    out = []
    for i, cur in enumerate(ring):
        prev = ring[i - 1]
        dc, dp = a * cur[0] + b * cur[1] - c, a * prev[0] + b * prev[1] - c
        if (dc <= 0) != (dp <= 0):
            t = dp / (dp - dc)
            out.append((prev[0] + t * (cur[0] - prev[0]), prev[1] + t * (cur[1] - prev[1])))
        if dc <= 0:
            out.append(cur)
    return out
