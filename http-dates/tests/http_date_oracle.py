#!/usr/bin/env python3
"""Independent answers for the HTTP date tests, from Python's email.utils.

Reads one request a line on stdin and writes one answer a line:
  "parse<TAB>text"    -> the DATE (days since 1899-12-30) of the date's own
                         fields, ignoring its zone, or "invalid"
  "format<TAB>seconds" -> the HTTP date text a Python HTTP server writes for
                         that Unix time
"""
import datetime
import email.utils
import sys

DATE_EPOCH = datetime.datetime(1899, 12, 30)


def parse(text):
    fields = email.utils.parsedate_tz(text)
    if fields is None:
        return "invalid"
    try:
        when = datetime.datetime(*fields[:6])
    except ValueError:
        return "invalid"
    return repr((when - DATE_EPOCH) / datetime.timedelta(days=1))


def main():
    for line in sys.stdin:
        kind, _, argument = line.rstrip("\n").partition("\t")
        if kind == "parse":
            print(parse(argument))
        elif kind == "format":
            print(email.utils.formatdate(int(argument), usegmt=True))
        else:
            print("unknown request")


if __name__ == "__main__":
    main()
