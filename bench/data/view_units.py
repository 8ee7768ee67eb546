#!/usr/bin/env python3
"""Unscrambled bodies of the units a 1920 x 1080 view over central Tokyo needs at 1:25,000, from the test map
service (testing/mapservice): 7 x 6 units whose 320 x 240 pictures cover the view, and the ring of neighbours
around them whose labels reach into it.

Prints one line per unit: <east offset> <north offset> <body hex, or - when the service has no data for it>.
East grows to the right and north upwards from the view's top-left unit (0, 0).
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing" / "mapservice"))

from mapsvc.mesh import MeshKey, compute_mesh_key, mesh_key_origin  # noqa: E402
from mapsvc.scramble import load_constants  # noqa: E402
from mapsvc.service import MapService  # noqa: E402

# The view's top-left unit lies 4 units west and 3 north of this one, so the view stays on land.
REFERENCE = MeshKey(533946, 5, 0, 0)
TOP_LEFT_EAST, TOP_LEFT_NORTH = -4, 3
COLUMNS, ROWS = 7, 6


def main():
    service = MapService(load_constants())
    x, y = mesh_key_origin(REFERENCE)
    step = 2 ** REFERENCE.scale_id
    for north in range(1, -ROWS - 1, -1):
        for east in range(-1, COLUMNS + 1):
            key = compute_mesh_key(
                x + (TOP_LEFT_EAST + east) * step, y + (TOP_LEFT_NORTH + north) * step, REFERENCE.scale_id
            )
            status, _, description = service.unit(key, "base")
            print(east, north, description["unit"]["plain"] if status == 200 else "-")


if __name__ == "__main__":
    main()
