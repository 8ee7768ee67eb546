"""Scrambling of vector unit bodies with the constants the viewer shares (data/unit-scramble.txt)."""
import os
from dataclasses import dataclass
from pathlib import Path

DEFAULT_CONSTANTS = Path(__file__).resolve().parents[3] / "data" / "unit-scramble.txt"
HEADER_LENGTH = 11


@dataclass(frozen=True)
class ScrambleConstants:
    # (modulus, offset) of the passes keyed by k0, k1, k2 and k3.
    passes: tuple
    header_table: bytes

    def step(self, key_index, key):
        modulus, offset = self.passes[key_index]
        return key % modulus + offset


def load_constants(path=None):
    """Reads the "name = value" file; a missing or malformed entry raises ValueError."""
    path = Path(path or os.environ.get("ZN_UNIT_SCRAMBLE", DEFAULT_CONSTANTS))
    values = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            name, sep, value = line.partition("=")
            if not sep:
                raise ValueError(f"{path}: not a 'name = value' line: {line!r}")
            values[name.strip()] = value.strip()
    try:
        passes = []
        for i in range(4):
            modulus, offset = int(values[f"k{i}_modulus"]), int(values[f"k{i}_offset"])
            if not (1 <= modulus <= 255 and 1 <= offset <= 255):
                raise ValueError(f"{path}: k{i} modulus and offset must be 1..255")
            passes.append((modulus, offset))
        table = bytes(int(b, 16) for b in values["header_table"].split())
    except KeyError as missing:
        raise ValueError(f"{path}: missing {missing}") from None
    if len(table) != HEADER_LENGTH:
        raise ValueError(f"{path}: header_table needs {HEADER_LENGTH} bytes")
    return ScrambleConstants(tuple(passes), table)


def _xor_passes(data, keys, constants):
    # Passes keyed by k3, k2, k1, k0: every step-th byte from position 4 on is XORed with the step.
    for key_index in (3, 2, 1, 0):
        step = constants.step(key_index, keys[key_index])
        for position in range(4, len(data), step):
            data[position] ^= step & 0xFF


def _xor_header(data, constants):
    for position in range(min(HEADER_LENGTH, len(data))):
        data[position] ^= constants.header_table[position]


def plain_key_bytes(keys, constants):
    """The bytes 0-3 an unscrambled body holds so that its scrambled form starts with the keys."""
    return bytes(k ^ t for k, t in zip(keys, constants.header_table))


def scramble(plain, constants):
    """Scrambles an unscrambled body whose bytes 0-3 came from plain_key_bytes."""
    if len(plain) < 4:
        raise ValueError("a unit body has at least the four key bytes")
    data = bytearray(plain)
    _xor_header(data, constants)
    _xor_passes(data, bytes(data[:4]), constants)
    return bytes(data)
