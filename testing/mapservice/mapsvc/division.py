"""Encoder of division data (the land-name reply): shared boundary lines and municipality polygons."""
from .scale_mask import pack_date

PREFECTURES = ("", "北海道", "青森県", "岩手県", "宮城県", "秋田県", "山形県", "福島県", "茨城県", "栃木県",
               "群馬県", "埼玉県", "千葉県", "東京都", "神奈川県", "新潟県", "富山県", "石川県", "福井県", "山梨県",
               "長野県", "岐阜県", "静岡県", "愛知県", "三重県", "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県",
               "和歌山県", "鳥取県", "島根県", "岡山県", "広島県", "山口県", "徳島県", "香川県", "愛媛県", "高知県",
               "福岡県", "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県")
MESH_SPAN = 4095  # mesh-local units across a second-level mesh in the 12-bit format


def _point(fmt, x, y):
    limit = (255, 4095, 65535)[fmt]
    if not (0 <= x <= limit and 0 <= y <= limit):
        raise ValueError(f"point {x}, {y} does not fit coordinate format {fmt}")
    if fmt == 0:
        return bytes((x, y))
    if fmt == 1:
        return bytes((x >> 4, (x & 0x0F) << 4 | y >> 8, y & 0xFF))
    return bytes((x >> 8, x & 0xFF, y >> 8, y & 0xFF))


def _line(fmt, points, last):
    c = len(points) - 2
    if not 0 <= c <= 4095:
        raise ValueError(f"a boundary line has 2..4097 points, not {len(points)}")
    head = (0x80 if last else 0) | (0x40 | c >> 8 if c > 15 else c)
    out = bytes([head]) + (bytes([c & 0xFF]) if c > 15 else b"")
    return out + b"".join(_point(fmt, x, y) for x, y in points)


def _references(refs):
    """Line references (number, reversed) as 12-bit values packed two in three bytes."""
    out = bytearray()
    for i in range(0, len(refs), 2):
        (n1, r1), (n2, r2) = refs[i], refs[i + 1] if i + 1 < len(refs) else (0, False)
        if not (0 <= n1 < 0x800 and 0 <= n2 < 0x800):
            raise ValueError("line numbers are 0..2047")
        out += bytes(((0x80 if r1 else 0) | n1 >> 4, (n1 & 0x0F) << 4 | (0x08 if r2 else 0) | n2 >> 8,
                      n2 & 0xFF))
    return bytes(out)


def _polygon(polygon, last):
    refs = polygon["lines"]
    k = len(refs) - 1
    if not 0 <= k <= 31 + 255:
        raise ValueError(f"a polygon references 1..287 lines, not {len(refs)}")
    if k <= 31:
        head = bytes([(0x80 if last else 0) | k])
    else:
        head = bytes([(0x80 if last else 0) | 0x20 | 31, k - 31])
    name = polygon["name"].encode("cp932")
    if not 1 <= len(name) <= 128 or not 0 <= polygon["prefecture"] <= 63:
        raise ValueError("a name has 1..128 bytes and a prefecture code 0..63")
    return head + _references(refs) + bytes([polygon["prefecture"], len(name) - 1]) + name


def encode_division(blocks, fmt=1, date=(2026, 12, 1)):
    """blocks: [{"lines": [[(x, y), ...], ...], "polygons": [{"lines": [(number, reversed), ...],
    "prefecture": code, "name": str}, ...]}]; line numbers count from 0 in each block."""
    if not blocks or not 0 <= fmt <= 2:
        raise ValueError("at least one block, coordinate format 0..2")
    out = bytearray(pack_date(*date) + bytes(2) + bytes([fmt << 4]))
    for b, block in enumerate(blocks):
        if not block["lines"] or not block["polygons"]:
            raise ValueError("a block has at least one line and one polygon")
        out.append(0x80 if b == len(blocks) - 1 else 0)
        for i, line in enumerate(block["lines"]):
            out += _line(fmt, line, i == len(block["lines"]) - 1)
        for i, polygon in enumerate(block["polygons"]):
            out += _polygon(polygon, i == len(block["polygons"]) - 1)
    return bytes(out)
