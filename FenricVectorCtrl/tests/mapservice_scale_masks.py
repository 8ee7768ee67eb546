#!/usr/bin/env python3
"""The scale masks the test map service's content stands for at given points, for the vector map
object's scale masks: for each "LONGITUDE LATITUDE" (degrees) given, one line with the mask in hex.
1:3,200,000 and 1:6,400,000 are always there; the service's three tiers of detail (scale ids 8-11,
3-7 and 0-2) add their bits where the service has data for the point's unit.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testing" / "mapservice"))

from mapsvc import content  # noqa: E402


def main(argv):
    for lon, lat in zip(argv[::2], argv[1::2]):
        x, y = int(float(lon) * 1024), int(float(lat) * 1536)
        mask = 0x3000
        for scale_id, bits in ((8, 0x0F00), (3, 0x00F8), (0, 0x0007)):
            if content.has_data(scale_id, x, y):
                mask |= bits
        print(f"{mask:04X}")


if __name__ == "__main__":
    main(sys.argv[1:])
