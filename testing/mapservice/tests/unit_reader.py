"""A reader of unscrambled unit bodies written from the format's tables, used to check that what the
encoder writes reads back as the description says. It returns unit-local values, not pixels."""
from mapsvc.scramble import HEADER_LENGTH


class Reader:
    def __init__(self, data, position=0):
        self.data, self.position = data, position

    def byte(self):
        if self.position >= len(self.data):
            raise ValueError("body ends inside a record")
        self.position += 1
        return self.data[self.position - 1]

    def take(self, n):
        if self.position + n > len(self.data):
            raise ValueError("body ends inside a record")
        self.position += n
        return self.data[self.position - n:self.position]


def signed4(v):
    return v - 16 if v & 8 else v


def signed8(v):
    return v - 256 if v & 0x80 else v


def read_geometry(r):
    head = r.byte()
    e = head >> 4 & 7
    c = (head & 0x0F) << 8 | r.byte() if head & 0x40 else head & 0x0F
    points = [(r.byte(), r.byte())]
    if e % 4 == 0:
        points += [(r.byte(), r.byte()) for _ in range(c + 1)]
    elif e % 4 == 1:
        for _ in range(c + 1):
            b = r.byte()
            points.append((points[-1][0] + signed4(b >> 4), points[-1][1] + signed4(b & 15)))
    else:
        absolute = [r.byte() for _ in range(c + 1)]
        packed = r.take((c + 2) // 2)
        nibbles = [signed4(n) for b in packed for n in (b >> 4, b & 15)][:c + 1]
        running = points[0][1] if e % 4 == 2 else points[0][0]
        for a, d in zip(absolute, nibbles):
            running = (running + d) % 256
            points.append((a, running) if e % 4 == 2 else (running, a))
    return head & 0x80, {"encoding": e, "points": [list(p) for p in points]}


def twelve(r):
    b0, b1, b2 = r.take(3)
    return [(b0 << 4 | b1 >> 4) - 512, ((b1 & 15) << 8 | b2) - 512]


def read_label(r, kind):
    h0 = r.byte()
    if h0 & 0x60:
        s, f, n, long_header = h0 >> 5 & 3, h0 >> 4 & 1, (h0 & 15) + 1, False
    else:
        h1 = r.byte()
        s, f, n, long_header = h1 >> 5 & 3, h1 >> 4 & 1, ((h0 & 15) << 4 | h1 & 15) + 1, True
    k = n // 2
    part = {"size": s, "variant": f, "length": n, "longHeader": long_header}
    if kind in (0, 1):
        part["points"] = [[r.byte(), r.byte()]]
    elif kind in (2, 3):
        a, x = r.byte(), r.byte()
        if f == 0:
            o = r.byte()
            dx, dy = signed4(o >> 4), signed4(o & 15)
        else:
            dx, dy = signed8(r.byte()), signed8(r.byte())
        part.update(placement=a >> 7, dx=dx, dy=dy, mark=r.byte(), points=[[x, 2 * (a & 0x7F)]])
    elif kind == 4 and f == 0:
        part["points"] = [[r.byte(), r.byte()]]
        part["angle"] = r.byte()
    elif kind == 4:
        part["points"] = [[2 * r.byte() - 128, 2 * r.byte() - 128] for _ in range(2)]
    elif kind == 6 and f == 0:
        part["points"] = [twelve(r), twelve(r)]
    text = r.take(n)
    if kind == 5:
        if f == 0:
            p = [r.byte(), r.byte()]
            points = [p]
            for _ in range(max(0, k - 1)):
                b = r.byte()
                p = [p[0] + signed4(b >> 4), p[1] + signed4(b & 15)]
                points.append(p)
        else:
            points = [[r.byte(), r.byte()] for _ in range(k)]
        part["points"] = [[2 * x - 128, 2 * y - 128] for x, y in points]
    elif kind == 6 and f == 1:
        part["points"] = [twelve(r) for _ in range(k)]
    part["textBytes"] = text.hex()
    return h0 & 0x80, part


def read_mark(r):
    b0, b1, b2 = r.byte(), r.byte(), r.byte()
    part = {"x": 2 * (b0 & 0x7F), "y": 2 * (b1 & 0x7F)}
    if b1 & 0x80:
        part.update(shield=b2 >> 6, number=(b2 & 0x3F) << 8 | r.byte())
    else:
        part["mark"] = b2
    return b0 & 0x80, part


def read_unit(body):
    """[[{"code", "parts"}, ...] per group]; raises ValueError on a malformed body. Zeros that pad a
    short body to the scrambled header's length are allowed."""
    r = Reader(body, 4)
    counts = list(r.take(r.byte()))
    codes = list(r.take(sum(counts)))
    groups, index = [], 0
    for count in counts:
        group = []
        for code in codes[index:index + count]:
            parts, last = [], False
            while not last:
                if code < 0x80:
                    last, part = read_geometry(r)
                elif code < 0xF0:
                    last, part = read_label(r, code >> 4 & 7)
                else:
                    last, part = read_mark(r)
                parts.append(part)
            group.append({"code": code, "parts": parts})
        groups.append(group)
        index += count
    padding = body[r.position:]
    if padding and (len(body) > HEADER_LENGTH or any(padding)):
        raise ValueError(f"{len(padding)} bytes left after the last record")
    return groups
