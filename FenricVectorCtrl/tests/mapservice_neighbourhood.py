#!/usr/bin/env python3
"""Unscrambled bodies of a 5 x 5 block of units from the test map service, for the
renderer's reference picture: base data at 1:25,000 around a unit of central Tokyo.

Prints one line per unit: <east offset> <north offset> <body hex, or - when the
service has no data for it>.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing" / "mapservice"))

from mapsvc.mesh import MeshKey, compute_mesh_key, mesh_key_origin  # noqa: E402
from mapsvc.scramble import load_constants  # noqa: E402
from mapsvc.service import MapService  # noqa: E402

CENTRE = MeshKey(533946, 5, 1, 1)


def main():
    service = MapService(load_constants())
    x, y = mesh_key_origin(CENTRE)
    step = 2 ** CENTRE.scale_id
    for north in range(-2, 3):
        for east in range(-2, 3):
            key = compute_mesh_key(x + east * step, y + north * step, CENTRE.scale_id)
            status, _, description = service.unit(key, "base")
            print(east, north, description["unit"]["plain"] if status == 200 else "-")


if __name__ == "__main__":
    main()
