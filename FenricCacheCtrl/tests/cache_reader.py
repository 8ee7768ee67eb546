#!/usr/bin/env python3
"""Reads a disk cache folder from the format's own description, without the
C++ code, and prints what it holds, one tab-separated record a line: the
property record, every file pair with its entries (URL decoded from the coded
key, dates, reply header and body), the blocks in use and those no chain
reaches, and every rule of the format the files break ("problem"). With
--no-entries the entries are checked but not printed.

Usage: cache_reader.py [--no-entries] FOLDER
       cache_reader.py --keys < URLS
"""
import array
import os
import re
import struct
import sys

BLOCK = 2048
BLOCKS = 64533
BUCKETS = 1001
INDEX_HEADER = 2 + 2 * BUCKETS
INDEX_SIZE = INDEX_HEADER + 8 * BLOCKS
PAIR_FIXED = INDEX_SIZE + BLOCK
END, NEXT_FILE = 0xFFFE, 0xFFFF
ENTRY_HEADER = 48

SAMPLE = ("http://map.zendra.jp/cgi-bin/GetDisp.cgi?Type=city&MeshCode=533946&ScaleID=3&Xpos=12&Ypos=7"
          "http://map.zendra.jp/cgi-bin/GetMask.cgi?MeshCode=523971&Scale=5")
END_SYMBOL = 256


def code_table():
    """Symbol -> bit string. Symbols ranked by their count in the sample (the
    end symbol counts once per URL), ties by value; then 8 codes of 0+3 bits,
    16 of 10+4, 32 of 110+5, 64 of 1110+6, 128 of 11110+7, 9 of 111110+8."""
    assert len(SAMPLE) == 155
    counts = {s: 0 for s in range(257)}
    for ch in SAMPLE.encode("ascii"):
        counts[ch] += 1
    counts[END_SYMBOL] = 2
    ranked = sorted(range(257), key=lambda s: (-counts[s], s))
    table = {}
    rank = 0
    for ones, payload, count in ((0, 3, 8), (1, 4, 16), (2, 5, 32), (3, 6, 64), (4, 7, 128), (5, 8, 9)):
        for i in range(count):
            table[ranked[rank]] = "1" * ones + "0" + format(i, "0%db" % payload)
            rank += 1
    return table


CODES = code_table()
DECODE = {bits: symbol for symbol, bits in CODES.items()}


def decode_key(key):
    """The URL bytes of a coded key, or None when the key is not one whole
    code ended by the end symbol and zero padding."""
    bits = "".join(format(b, "08b") for b in key)
    out = bytearray()
    pos = 0
    word = ""
    while pos < len(bits):
        word += bits[pos]
        pos += 1
        if word in DECODE:
            symbol = DECODE[word]
            word = ""
            if symbol == END_SYMBOL:
                rest = bits[pos:]
                return bytes(out) if len(rest) < 8 and set(rest) <= {"0"} else None
            out.append(symbol)
    return None


def key_place(key):
    n = len(key)
    signed = lambda b: b - 256 if b > 127 else b
    partition = ((signed(key[n - 9]) + signed(key[n - 3])) & 0xFFFFFFFF) % 11
    bucket = struct.unpack_from("<H", key, n - 3)[0] % BUCKETS
    hash_ = struct.unpack_from("<I", key, n - 7)[0]
    return partition, bucket, hash_


class Records:
    """The block records of an index file: records[n] is (next-entry link,
    next-block link, hash); `links` holds both links of each record as one
    32-bit word (0 for a free block) and `hashes` the hashes."""

    def __init__(self, raw):
        words = array.array("I", raw)
        if sys.byteorder != "little":
            words.byteswap()
        self.links = words[0::2]
        self.hashes = words[1::2]
        self.words = array.array("Q", raw)  # 0 for a free block without a hash

    def __getitem__(self, n):
        links = self.links[n]
        return links & 0xFFFF, links >> 16, self.hashes[n]


def read_pair(folder, partition, file, problems):
    name = "%02d%03d" % (partition, file)
    with open(os.path.join(folder, "Idxs%s.dat" % name), "rb") as f:
        index = f.read()
    data_path = os.path.join(folder, "Raws%s.dat" % name)
    data = open(data_path, "rb").read() if os.path.exists(data_path) else b""
    where = "pair %s" % name
    if len(index) != INDEX_SIZE:
        problems.append("%s: index file of %d bytes" % (where, len(index)))
        return None
    if struct.unpack_from("<H", index, 0)[0] != END:
        problems.append("%s: reserved word is not FFFE" % where)
    if len(data) < BLOCK or len(data) % BLOCK or any(data[:BLOCK]):
        problems.append("%s: data file of %d bytes or a header block that is not zero" % (where, len(data)))
    heads = struct.unpack_from("<%dH" % BUCKETS, index, 2)
    records = Records(index[INDEX_HEADER:])
    in_use = lambda n: n < BLOCKS and records.links[n] != 0
    used = BLOCKS - records.links.count(0)
    reached = set()
    entries = []
    ends = {}
    for bucket in range(BUCKETS):
        link = heads[bucket]
        steps = 0
        while link not in (END, NEXT_FILE):
            steps += 1
            if not in_use(link) or link in reached or steps > BLOCKS:
                problems.append("%s: bucket %d links to block %d" % (where, bucket, link))
                link = END
                break
            entry = read_entry(index, data, records, in_use, link, reached, where, problems)
            if entry is not None:
                p, b, h = key_place(bytes.fromhex(entry["key"]))
                if (p, b, h) != (partition, bucket, records[link][2]):
                    problems.append("%s: entry at %d is filed under the wrong partition, bucket or hash" % (where, link))
                entry.update(bucket=bucket, block=link)
                entries.append(entry)
            link = records[link][0]
        ends[bucket] = link
    if records.links.count(0) != records.words.count(0):
        for n, (links, hash_) in enumerate(zip(records.links, records.hashes)):
            if hash_ and not links:
                problems.append("%s: free block %d has a hash" % (where, n))
    return {
        "partition": partition, "file": file, "index_size": len(index), "data_size": len(data),
        "used_blocks": used, "unreachable_blocks": used - len(reached), "entries": entries,
        "chain_ends": {b: e for b, e in ends.items() if heads[b] != END or e != END},
    }


def read_entry(index, data, records, in_use, first, reached, where, problems):
    def block_bytes(n):
        start = (n + 1) * BLOCK
        if start + BLOCK > len(data):
            problems.append("%s: block %d lies beyond the data file" % (where, n))
            return None
        return data[start:start + BLOCK]

    head = block_bytes(first)
    if head is None:
        return None
    dates = struct.unpack_from("<4d", head, 0)
    key_length, reserved1, payload, body_offset, reserved2 = struct.unpack_from("<HHIII", head, 32)
    if not 9 <= key_length <= 2000 or reserved1 or reserved2:
        problems.append("%s: entry at %d has key length %d" % (where, first, key_length))
        return None
    header_length = body_offset - ENTRY_HEADER - key_length
    if header_length < 0 or header_length > payload:
        problems.append("%s: entry at %d has body offset %d" % (where, first, body_offset))
        return None
    record = bytearray(head)
    blocks = [first]
    total = ENTRY_HEADER + key_length + payload
    count = -(-total // BLOCK)
    link = records[first][1]
    while len(blocks) < count:
        if not in_use(link) or link in blocks or link in reached or records[link][0] or records[link][2]:
            problems.append("%s: entry at %d continues to block %d" % (where, first, link))
            return None
        if link == 0:
            problems.append("%s: entry at %d has a later block at block 0" % (where, first))
        blocks.append(link)
        piece = block_bytes(link)
        if piece is None:
            return None
        record += piece
        link = records[link][1]
    if link != END:
        problems.append("%s: entry at %d does not end after %d blocks" % (where, first, count))
        return None
    if any(record[total:]):
        problems.append("%s: entry at %d has bytes after its end" % (where, first))
    reached.update(blocks)
    key = bytes(record[ENTRY_HEADER:ENTRY_HEADER + key_length])
    url = decode_key(key)
    if url is None:
        problems.append("%s: entry at %d has a key that does not decode" % (where, first))
    start = ENTRY_HEADER + key_length
    return {
        "url": url.decode("cp932", "replace") if url is not None else None,
        "key": key.hex(),
        "dates": list(dates),
        "header": record[start:start + header_length].hex(),
        "body": record[start + header_length:total].hex(),
        "blocks": blocks,
    }


def print_keys():
    """Each line of standard input is a URL in UTF-8: prints the coded key in
    hex, its partition, bucket and hash, or "refused" when code page 932
    cannot hold the URL or its key is shorter than 9 or longer than 2000
    bytes."""
    for line in sys.stdin.read().split("\n")[:-1]:
        try:
            text = line.encode("utf-8", "surrogatepass").decode("utf-8").encode("cp932")
        except UnicodeError:
            print("refused")
            continue
        bits = "".join(CODES[b] for b in text) + CODES[END_SYMBOL]
        bits += "0" * (-len(bits) % 8)
        key = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
        if not 9 <= len(key) <= 2000:
            print("refused")
            continue
        print("%s\t%d\t%d\t%d" % ((key.hex(),) + key_place(key)))


def main():
    if sys.argv[1] == "--keys":
        print_keys()
        return
    with_entries = sys.argv[1] != "--no-entries"
    folder = sys.argv[1 if with_entries else 2]
    problems = []
    prop_path = os.path.join(folder, "CacheProp.dat")
    if os.path.exists(prop_path):
        raw = open(prop_path, "rb").read()
        # 32 bytes when closed; while a holder has the folder open, 8 zero
        # bytes follow the record as its mark.
        if len(raw) == 32 or (len(raw) == 40 and not any(raw[32:])):
            print("property\t%d\t%d\t%d\t%d" % struct.unpack_from("<4q", raw))
        else:
            problems.append("property file of %d bytes" % len(raw))
    names = sorted(n for n in os.listdir(folder) if re.fullmatch(r"(Idxs|Raws)\d{5}\.dat", n))
    pairs = []
    for name in names:
        if name.startswith("Idxs"):
            pair = read_pair(folder, int(name[4:6]), int(name[6:9]), problems)
            if pair:
                pairs.append(pair)
    # A chain that goes on in the next file needs that file; one that ends
    # must not be followed by entries of its bucket in later files.
    by_place = {(p["partition"], p["file"]): p for p in pairs}
    for pair in pairs:
        where = "pair %02d%03d" % (pair["partition"], pair["file"])
        later = by_place.get((pair["partition"], pair["file"] + 1))
        for bucket, end in pair["chain_ends"].items():
            if end == NEXT_FILE and later is None:
                problems.append("%s: bucket %d goes on in a missing file" % (where, bucket))
        for other in pairs:
            if other["partition"] != pair["partition"] or other["file"] <= pair["file"]:
                continue
            for entry in other["entries"]:
                if pair["chain_ends"].get(entry["bucket"], END) == END:
                    problems.append("%s: bucket %d ends though a later file holds it" % (where, entry["bucket"]))
    print("measured\t%d\t%d" % (sum(PAIR_FIXED + BLOCK * p["used_blocks"] for p in pairs),
                                  sum(os.path.getsize(os.path.join(folder, n)) for n in names)))
    for pair in pairs:
        place = "%d\t%d" % (pair["partition"], pair["file"])
        print("pair\t%s\t%d\t%d\t%d" % (place, pair["used_blocks"], pair["unreachable_blocks"], pair["data_size"]))
        for bucket, end in sorted(pair["chain_ends"].items()):
            print("end\t%s\t%d\t%d" % (place, bucket, end))
        for e in pair["entries"] if with_entries else []:
            print("entry\t%s\t%d\t%s\t%s\t%s\t%s\t%s" % (
                place, e["bucket"], ",".join(map(str, e["blocks"])), e["url"], e["header"], e["body"],
                "\t".join(repr(d) for d in e["dates"])))
    for problem in problems:
        print("problem\t%s" % problem)


if __name__ == "__main__":
    main()
