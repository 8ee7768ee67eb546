"""Each line of standard input in ISO-2022-JP, percent-escaped except the
unreserved bytes, one a line."""
import sys
import urllib.parse

for line in sys.stdin.buffer:
    text = line.rstrip(b"\n").decode("utf-8")
    print(urllib.parse.quote_from_bytes(text.encode("iso2022_jp"), safe=""))
