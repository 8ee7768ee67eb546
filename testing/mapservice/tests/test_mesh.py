"""Mesh keys and the unit URLs the viewer builds from them."""
import unittest

from mapsvc.mesh import (X0, Y0, MeshKey, compute_mesh_key, mesh_key_origin, subdivisions, unit_query,
                         unit_size)


def codes(lon, lat):
    return int(lon * 1024), int(lat * 1536)  # longitude / 900 and latitude / 600 in 1/256 arc-seconds


class MeshKeyTest(unittest.TestCase):
    def test_second_level_mesh_codes_of_known_places(self):
        # Second-level codes of the regional grid squares holding these stations.
        for name, lon, lat, code in (("Tokyo", 139.767, 35.681, 533946), ("Sapporo", 141.35, 43.068, 644142),
                                     ("Naha", 127.68, 26.21, 392725), ("Osaka", 135.495, 34.702, 523503)):
            with self.subTest(name):
                self.assertEqual(compute_mesh_key(*codes(lon, lat), 7), MeshKey(code, 7, 0, 0))

    def test_origin_of_a_key_is_the_aligned_corner(self):
        for lon, lat in ((139.767, 35.681), (106.0, 11.34), (153.98, 45.55)):
            x, y = codes(lon, lat)
            for sid in range(14):
                with self.subTest(lon=lon, sid=sid):
                    key = compute_mesh_key(x, y, sid)
                    s = 2 ** sid
                    self.assertEqual(mesh_key_origin(key), (X0 + (x - X0) // s * s, Y0 + (y - Y0) // s * s))
                    self.assertLess(key.xpos, subdivisions(sid))

    def test_no_key_west_or_south_of_the_grid(self):
        self.assertIsNone(compute_mesh_key(X0 - 1, Y0, 7))
        self.assertIsNone(compute_mesh_key(X0, Y0 - 1, 7))
        self.assertEqual(compute_mesh_key(X0, Y0, 0), MeshKey(170600, 0, 0, 0))

    def test_sizes(self):
        self.assertEqual([subdivisions(i) for i in (0, 4, 7, 13)], [128, 8, 1, 1])
        self.assertEqual([unit_size(r) for r in (781, 1562, 3125, 25000, 6400000)], [1, 2, 4, 32, 8192])


class UnitUrlTest(unittest.TestCase):
    def test_queries(self):
        x, y = codes(139.767, 35.681)
        cases = [
            (781, "Type=city&MeshCode=533946&ScaleID=1&Xpos=8&Ypos=11"),  # drawn from 1:1,562 data
            (3125, "Type=city&MeshCode=533946&ScaleID=2&Xpos=4&Ypos=5"),
            (6250, "Type=base&MeshCode=533946&ScaleID=4&Xpos=1&Ypos=1"),  # drawn from 1:12,500 data
            (25000, "Type=base&MeshCode=533946&ScaleID=5&Xpos=0&Ypos=0"),
            (100000, "Type=base&MeshCode=533946&ScaleID=7&Xpos=0&Ypos=0"),
            (800000, "Type=base&MeshCode=533900&ScaleID=10&Xpos=0&Ypos=0"),
            (6400000, "Type=base&MeshCode=493800&ScaleID=13&Xpos=0&Ypos=0"),
        ]
        for scale, query in cases:
            with self.subTest(scale):
                self.assertEqual(unit_query(x, y, scale), query)

    def test_unit_west_of_the_grid_sends_zeros(self):
        self.assertEqual(unit_query(*codes(105.5, 35.0), 25000), "Type=base&MeshCode=0&ScaleID=5&Xpos=0&Ypos=0")


if __name__ == "__main__":
    unittest.main()
