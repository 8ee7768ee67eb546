"""Writes unit fixtures for decoder tests: for each unit the scrambled body (.bin), the unscrambled
body (.plain) and what it holds (.json, unit-local values), plus index.json listing them.

The first unit, "showcase", is made by hand to hold every geometry encoding, every label kind and
variant, continuation parts, marks and every shield kind; the others are units of the generated map
at every scale. Run: python3 -m mapsvc.fixtures OUTDIR [--places N]"""
import argparse
import json
import sys
from pathlib import Path

from .mesh import REAL_SCALES, compute_mesh_key
from .scramble import load_constants, plain_key_bytes, scramble
from .service import MapService
from .unit_format import encode_unit

PLACES = [(139.767, 35.681), (135.5, 34.69), (141.35, 43.06), (130.4, 33.59), (132.46, 34.39), (138.73, 35.36),
          (140.87, 38.27), (127.68, 26.21), (139.1, 34.95), (136.9, 37.3), (144.38, 42.98), (133.53, 33.56)]


def _line(table, index, parts, **flags):
    return dict({"type": "polyline", "table": table, "index": index, "parts": parts}, **flags)


def showcase():
    run = [[10 + i * 12, 40 + (i % 3)] for i in range(20)]
    geometry = [
        _line("A", 0, [{"points": [[0, 0], [100, 20], [255, 255]], "encoding": 0}], wide=True),
        _line("A", 5, [{"points": [[0, 128], [-1, 130], [-8, 137], [-1, 144]], "encoding": 1},
                       {"points": [[255, 100], [262, 92]], "encoding": 1}], wide=True),
        _line("B", 1, [{"points": [[20, 0], [40, 255], [60, 3]], "encoding": 2}], patterned=True),
        _line("B", 5, [{"points": [[0, 20], [255, 40], [3, 60]], "encoding": 3}]),
        {"type": "polygon", "index": 8, "parts": [{"points": [[0, 0], [0, 255], [255, 255], [255, 0]], "encoding": 4}]},
        {"type": "polygon", "index": 0, "parts": [
            {"points": [[60, 60], [60, 67], [67, 67], [67, 60], [60, 60], [64, 56]], "encoding": 5},
            {"points": run, "encoding": 6}, {"points": [[y, x] for x, y in run], "encoding": 7}]},
    ]
    labels = [
        {"type": "label", "kind": 0, "slot": 0, "parts": [
            {"text": "東京", "size": 3, "x": 128, "y": 128},
            {"text": "中央\n一丁目", "size": 0, "x": 128, "y": 110}]},
        {"type": "label", "kind": 1, "slot": 3, "parts": [{"text": "富士山", "size": 2, "x": 200, "y": 200}]},
        {"type": "label", "kind": 2, "slot": 0, "parts": [
            {"text": "横浜", "size": 2, "x": 50, "y": 60, "placement": 1, "dx": 3, "dy": -2, "mark": 11},
            {"text": "神奈川県", "size": 0, "variant": 1, "x": 50, "y": 60, "dx": 3, "dy": -50}]},
        {"type": "label", "kind": 3, "slot": 8, "parts": [
            {"text": "東京駅", "size": 1, "variant": 1, "x": 130, "y": 140, "dx": -40, "dy": 100, "mark": 12},
            {"text": "丸の内口", "size": 1, "x": 130, "y": 140, "dx": 2, "dy": -8}]},
        {"type": "label", "kind": 4, "slot": 4, "parts": [
            {"text": "国道１号", "size": 1, "x": 100, "y": 100, "angle": 45},
            {"text": "国道２号", "size": 1, "x": 100, "y": 60, "angle": 15}]},
        {"type": "label", "kind": 4, "slot": 2, "parts": [
            {"text": "東京湾", "size": 2, "variant": 1, "points": [[-128, 0], [382, 300]]}]},
        {"type": "label", "kind": 5, "slot": 2, "parts": [
            {"text": "利根川", "size": 1, "points": [[20, 30], [34, 40], [48, 44]]},
            {"text": "荒川", "size": 1, "variant": 1, "points": [[-128, 382], [300, -100]]}]},
        {"type": "label", "kind": 6, "slot": 2, "parts": [
            {"text": "太平洋", "size": 3, "points": [[-512, 0], [767, 255]]}]},
        {"type": "label", "kind": 6, "slot": 4, "parts": [
            {"text": "銀座通り", "size": 2, "variant": 1, "points": [[-300, 10], [-100, 20], [300, 30], [700, 40]]}]},
        {"type": "label", "kind": 0, "slot": 1, "parts": [
            {"text": "ながい名前の町" * 3, "size": 1, "x": 0, "y": 255}]},
        {"type": "marks", "parts": [
            {"x": 0, "y": 0, "mark": 14}, {"x": 254, "y": 254, "mark": 175},
            {"x": 100, "y": 100, "shield": 0, "number": 1}, {"x": 102, "y": 100, "shield": 1, "number": 246},
            {"x": 104, "y": 100, "shield": 2, "number": 17}, {"x": 106, "y": 100, "shield": 3, "number": 999}]},
    ]
    return {"city": False, "groups": [geometry[:4], [], geometry[4:], labels]}


def write_unit(folder, name, wire, normalised):
    plain = bytes.fromhex(normalised["unit"]["plain"])
    (folder / f"{name}.bin").write_bytes(wire)
    (folder / f"{name}.plain").write_bytes(plain)
    (folder / f"{name}.json").write_text(json.dumps(normalised, ensure_ascii=False, indent=1), encoding="utf-8")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", type=Path)
    parser.add_argument("--places", type=int, default=len(PLACES), help="how many places of the built-in list")
    parser.add_argument("--scramble-constants", help="the shared constants file")
    args = parser.parse_args(argv)
    args.folder.mkdir(parents=True, exist_ok=True)
    constants = load_constants(args.scramble_constants)
    index = []

    keys = bytes((0x5A, 0x01, 0xFE, 0x80))
    plain, normalised = encode_unit(showcase(), plain_key_bytes(keys, constants))
    normalised["unit"] = {"type": "base", "realScale": 25000, "plain": plain.hex()}
    write_unit(args.folder, "showcase", scramble(plain, constants), normalised)
    index.append({"name": "showcase", "city": False, "realScale": 25000})

    service = MapService(constants)
    for lon, lat in PLACES[:args.places]:
        x, y = int(lon * 1024), int(lat * 1536)
        for sid, real_scale in enumerate(REAL_SCALES):
            key = compute_mesh_key(x, y, sid)
            kind = "city" if sid <= 2 else "base"
            status, wire, normalised = service.unit(key, kind)
            if status != 200:
                continue
            name = f"{kind}-{key.mesh_code}-{sid}-{key.xpos}-{key.ypos}"
            normalised["unit"]["realScale"] = real_scale
            write_unit(args.folder, name, wire, normalised)
            index.append({"name": name, "city": kind == "city", "realScale": real_scale})
    (args.folder / "index.json").write_text(json.dumps(index, indent=1), encoding="utf-8")
    print(f"{len(index)} units written to {args.folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
