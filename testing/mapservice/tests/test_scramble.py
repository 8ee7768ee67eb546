"""Scrambling against hand-computed bytes and the shared constants file."""
import tempfile
import unittest
from pathlib import Path

from mapsvc.scramble import load_constants, plain_key_bytes, scramble

CONSTANTS = """# test values
k0_modulus = 5
k0_offset = 1
k1_modulus = 7
k1_offset = 2
k2_modulus = 11
k2_offset = 3
k3_modulus = 13
k3_offset = 4
header_table = 01 02 03 04 05 06 07 08 09 0A 0B
"""


def constants_from(text):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "unit-scramble.txt"
        path.write_text(text, encoding="utf-8")
        return load_constants(path)


def viewer_descramble(wire, c):
    """The viewer's unscrambling, step by step as it is described: keys first, passes k3..k0, table."""
    data = bytearray(wire)
    k = list(data[:4])
    for index in (3, 2, 1, 0):
        modulus, offset = c.passes[index]
        step = k[index] % modulus + offset
        position = 4
        while position < len(data):
            data[position] ^= step & 0xFF
            position += step
    for i in range(min(11, len(data))):
        data[i] ^= c.header_table[i]
    return bytes(data)


class ScrambleTest(unittest.TestCase):
    def test_hand_computed(self):
        c = constants_from(CONSTANTS)
        keys = bytes((0x10, 0x20, 0x30, 0x40))
        # steps: k3 64 % 13 + 4 = 16, k2 48 % 11 + 3 = 7, k1 32 % 7 + 2 = 6, k0 16 % 5 + 1 = 2
        plain = plain_key_bytes(keys, c) + bytes(12)
        self.assertEqual(plain[:4].hex(), "11223344")
        self.assertEqual(scramble(plain, c).hex(), "10203040" "16060508" "0b0a0f07" "02000200")

    def test_step_above_255_xors_its_low_byte(self):
        c = constants_from(CONSTANTS.replace("k0_modulus = 5", "k0_modulus = 255")
                           .replace("k0_offset = 1", "k0_offset = 255")
                           .replace("k1_modulus = 7", "k1_modulus = 1").replace("k2_modulus = 11", "k2_modulus = 1")
                           .replace("k3_modulus = 13", "k3_modulus = 1").replace("k1_offset = 2", "k1_offset = 255")
                           .replace("k2_offset = 3", "k2_offset = 255").replace("k3_offset = 4", "k3_offset = 255"))
        keys = bytes((254, 0, 0, 0))  # step 509 for k0, 255 for the others
        wire = scramble(plain_key_bytes(keys, c) + bytes(600), c)
        expected = {4: 0xFD ^ 0xFF ^ 0xFF ^ 0xFF ^ 0x05, 259: 0xFF ^ 0xFF ^ 0xFF, 513: 0xFD, 514: 0xFF ^ 0xFF ^ 0xFF}
        for position, value in expected.items():
            self.assertEqual(wire[position], value, position)
        self.assertEqual(wire[600], 0)

    def test_round_trip_with_the_shared_constants(self):
        c = load_constants()
        for keys in (b"\0\0\0\0", b"\xff\xfe\xfd\xfc", bytes((7, 11, 13, 17))):
            for length in (4, 5, 11, 12, 1000):
                plain = plain_key_bytes(keys, c) + bytes(i % 256 for i in range(length - 4))
                wire = scramble(plain, c)
                self.assertEqual(wire[:4], keys)
                self.assertEqual(viewer_descramble(wire, c), plain)

    def test_malformed_constants(self):
        for text in (CONSTANTS.replace("k2_offset = 3\n", ""), CONSTANTS.replace("0A 0B", "0A"),
                     CONSTANTS.replace("k0_modulus = 5", "k0_modulus = 0"), CONSTANTS + "garbage\n"):
            with self.assertRaises(ValueError):
                constants_from(text)


if __name__ == "__main__":
    unittest.main()
