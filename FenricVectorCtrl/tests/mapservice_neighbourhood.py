#!/usr/bin/env python3
"""Unscrambled bodies of 5 x 5 blocks of units from the test map service, for pictures of real
units: by default one block, base data at 1:25,000 around a unit of central Tokyo (the renderer's
reference picture); else one block for each "LONGITUDE LATITUDE SCALE_ID" given, around the unit
holding that point (city data at scale ids 0-2).

Prints one line per unit: <block> <east offset> <north offset> <body hex, or - when the service has
no data for it>.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing" / "mapservice"))

from mapsvc.mesh import MeshKey, compute_mesh_key, mesh_key_origin  # noqa: E402
from mapsvc.scramble import load_constants  # noqa: E402
from mapsvc.service import MapService  # noqa: E402

CENTRE = MeshKey(533946, 5, 1, 1)


def centres(argv):
    if not argv:
        return [CENTRE]
    if len(argv) % 3:
        raise SystemExit("arguments come in threes: LONGITUDE LATITUDE SCALE_ID")
    return [compute_mesh_key(int(float(lon) * 1024), int(float(lat) * 1536), int(sid))
            for lon, lat, sid in zip(argv[::3], argv[1::3], argv[2::3])]


def main(argv):
    service = MapService(load_constants())
    for block, centre in enumerate(centres(argv)):
        x, y = mesh_key_origin(centre)
        step = 2 ** centre.scale_id
        kind = "city" if centre.scale_id <= 2 else "base"
        for north in range(-2, 3):
            for east in range(-2, 3):
                key = compute_mesh_key(x + east * step, y + north * step, centre.scale_id)
                status, _, description = service.unit(key, kind) if key else (404, None, None)
                print(block, east, north, description["unit"]["plain"] if status == 200 else "-")


if __name__ == "__main__":
    main(sys.argv[1:])
