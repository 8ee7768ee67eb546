#!/usr/bin/env python3
"""Units from the test map service, for the decoder's round trip.

Encodes units with the service's own encoder and scrambler (testing/mapservice): synthetic units that
use every geometry encoding and every label kind and variant, and units of the service's generated
content at several scales. Prints each unit and what the service says it encoded, one item a line:

  unit <city 0|1> <real scale> <scrambled body hex> <unscrambled body hex>
  group
  shape <code> <first 0|1> <encoding> <x> <y> ...              unit-local points of one part
  label <code> <first 0|1> <variant> <size> <mark> <angle> <text hex> <x> <y> ...
        (points: the x, y of kinds 0-3 and kind 4 variant 0, else the part's points)
  mark <x> <y> <code>
  shield <x> <y> <kind> <number>
  endgroup
  endunit
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing" / "mapservice"))

from mapsvc.mesh import REAL_SCALES, MeshKey  # noqa: E402
from mapsvc.scramble import load_constants, plain_key_bytes, scramble  # noqa: E402
from mapsvc.service import MapService  # noqa: E402
from mapsvc.unit_format import encode_unit  # noqa: E402


def line(points, encoding):
    return {"points": points, "encoding": encoding}


def synthetic_units():
    long_ring = [[i % 256, (i * 7) % 256] for i in range(300)]
    geometry = {
        0: [[10, 20], [30, 40], [255, 60]],
        1: [[2, 250], [-1, 254], [-5, 261], [-3, 255]],
        2: [[10, 254], [20, 1], [30, 5], [40, 254]],
        3: [[254, 10], [1, 20], [4, 30]],
        4: long_ring,
        5: [[0, 0]] + [[-(i + 1) * 2, i + 1] for i in range(40)],
        6: [[i, (250 + 3 * i) % 256] for i in range(30)],
        7: [[(3 + 5 * i) % 256, i] for i in range(20)],
    }
    shapes = []
    for e, points in geometry.items():
        shapes.append({"type": "polyline", "table": "AB"[e % 2], "index": e % 7, "wide": e % 3 == 0,
                       "patterned": e % 2 == 1, "parts": [line(points, e), line(points[:3], None)]})
        shapes.append({"type": "polygon", "index": e * 3, "parts": [line(points, e)]})
    labels = [
        {"type": "label", "kind": 0, "slot": 0, "parts": [
            {"text": "東京\n駅", "size": 2, "x": 100, "y": 120},
            {"text": "と" * 9, "size": 1, "long_header": True, "x": 0, "y": 255}]},
        {"type": "label", "kind": 1, "slot": 8, "parts": [{"text": "富士山", "size": 3, "x": 40, "y": 50}]},
        {"type": "label", "kind": 2, "slot": 1, "parts": [
            {"text": "市役所", "size": 0, "x": 80, "y": 90, "placement": 1, "dx": -3, "dy": 2, "mark": 10},
            {"text": "前", "size": 2, "variant": 1, "x": 80, "y": 90, "dx": 100, "dy": -128, "mark": 0}]},
        {"type": "label", "kind": 3, "slot": 2, "parts": [
            {"text": "湖", "size": 1, "x": 200, "y": 4, "dx": 7, "dy": -8, "mark": 0},
            {"text": "神社", "size": 3, "variant": 1, "x": 0, "y": 254, "dx": -128, "dy": 127, "mark": 21}]},
        {"type": "label", "kind": 4, "slot": 3, "parts": [
            {"text": "国道一号", "size": 2, "x": 128, "y": 128, "angle": 45},
            {"text": "北へ", "size": 1, "x": 10, "y": 240, "angle": 170},
            {"text": "中央通り", "size": 3, "variant": 1, "points": [[-20, 10], [300, 200]]}]},
        {"type": "label", "kind": 5, "slot": 4, "parts": [
            {"text": "多摩川", "size": 1, "points": [[0, 0], [14, -14], [28, 0]]},
            {"text": "A", "size": 1, "points": [[-128, 382]]},
            {"text": "荒川", "size": 2, "variant": 1, "points": [[-128, 382], [10, 12]]}]},
        {"type": "label", "kind": 6, "slot": 5, "parts": [
            {"text": "太平洋", "size": 3, "points": [[-500, 700], [700, -300]]},
            {"text": "日本海", "size": 0, "variant": 1, "points": [[-512, -512], [767, 767], [3, 4]]}]},
        {"type": "label", "kind": 0, "slot": 7, "parts": [{"text": "x", "size": 1, "x": 1, "y": 2}]},
        {"type": "marks", "parts": [
            {"x": 20, "y": 40, "mark": 175}, {"x": 254, "y": 0, "shield": 3, "number": 16383},
            {"x": 100, "y": 100, "shield": 0, "number": 1}, {"x": 0, "y": 254, "shield": 2, "number": 246}]},
    ]
    yield {"city": False, "groups": [shapes[:8], [], shapes[8:], labels]}, 25000
    city_shapes = [{"type": "polyline", "table": "B", "index": 7, "parts": [line([[0, 0], [255, 255]], 0)]},
                   {"type": "polygon", "index": 39, "parts": [line([[5, 5], [50, 5], [50, 50], [5, 5]], 0)]}]
    yield {"city": True, "groups": [city_shapes, labels[:3]]}, 3125


def content_units(service):
    for mesh, sid, kind, xpos, ypos in [(533946, 5, "base", 1, 1), (533946, 2, "city", 10, 10),
                                        (533946, 0, "city", 60, 60), (533946, 8, "base", 0, 0),
                                        (523971, 6, "base", 0, 1), (644142, 11, "base", 0, 0)]:
        status, body, description = service.unit(MeshKey(mesh, sid, xpos, ypos), kind)
        if status == 200:
            yield description, REAL_SCALES[sid], body, bytes.fromhex(description["unit"]["plain"])


def print_unit(out, description, real_scale, wire, plain):
    out.append(f"unit {int(bool(description.get('city')))} {real_scale} {wire.hex()} {plain.hex()}")
    for group in description["groups"]:
        out.append("group")
        for record in group:
            code = record["code"]
            for i, part in enumerate(record["parts"]):
                first = int(i == 0)
                if record["type"] in ("polyline", "polygon"):
                    coords = " ".join(f"{x} {y}" for x, y in part["points"])
                    out.append(f"shape {code} {first} {part['encoding']} {coords}")
                elif record["type"] == "label":
                    kind, variant = record["kind"], part.get("variant", 0)
                    points = part["points"] if kind >= 5 or (kind == 4 and variant) else [[part["x"], part["y"]]]
                    coords = " ".join(f"{x} {y}" for x, y in points)
                    out.append(f"label {code} {first} {variant} {part.get('size', 0)} {part.get('mark', 0)} "
                               f"{part.get('angle', 0)} {part['textBytes']} {coords}".rstrip())
                elif "shield" in part:
                    out.append(f"shield {part['x']} {part['y']} {part['shield']} {part['number']}")
                else:
                    out.append(f"mark {part['x']} {part['y']} {part['mark']}")
        out.append("endgroup")
    out.append("endunit")


def main():
    constants = load_constants()
    out = []
    for number, (description, real_scale) in enumerate(synthetic_units()):
        keys = bytes((0x5A + number, 0xFF, 0x00, 0x17 * number))
        plain, normalised = encode_unit(description, plain_key_bytes(keys, constants))
        print_unit(out, normalised, real_scale, scramble(plain, constants), plain)
    for description, real_scale, wire, plain in content_units(MapService(constants)):
        print_unit(out, description, real_scale, wire, plain)
    print("\n".join(out))


if __name__ == "__main__":
    main()
