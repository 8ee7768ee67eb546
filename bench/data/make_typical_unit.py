#!/usr/bin/env python3
"""Writes typical-unit.bin: the unscrambled body of a 1:25,000 unit over central Tokyo from the test map
service (testing/mapservice), the unit the decoder benchmark decodes. Run it again to refresh the file."""
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here.parents[1] / "testing" / "mapservice"))

from mapsvc.mesh import MeshKey  # noqa: E402
from mapsvc.scramble import load_constants  # noqa: E402
from mapsvc.service import MapService  # noqa: E402

status, _, description = MapService(load_constants()).unit(MeshKey(533946, 5, 0, 0), "base")
if status != 200:
    sys.exit(f"the service has no such unit (status {status})")
(here / "typical-unit.bin").write_bytes(bytes.fromhex(description["unit"]["plain"]))
