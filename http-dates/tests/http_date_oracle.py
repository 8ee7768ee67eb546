#!/usr/bin/env python3
"""Independent answers for the HTTP date tests, from Python's email.utils.

Reads one request a line on stdin and writes one answer a line:
  "parse<TAB>text"    -> the DATE (days since 1899-12-30) of the date's own
                         fields, ignoring its zone, or "invalid"
  "format<TAB>seconds" -> the HTTP date text a Python HTTP server writes for
                         that Unix time
  "forms<TAB>seconds"  -> that time in the three forms HTTP allows, separated
                         by tabs: the standard one, the RFC 850 one with its
                         two-digit year, and the C library's asctime one
"""
import datetime
import email.utils
import sys

DATE_EPOCH = datetime.datetime(1899, 12, 30)


def parse(text):
    try:
        when = email.utils.parsedate_to_datetime(text)
    except (TypeError, ValueError):
        return "invalid"
    if when is None:
        return "invalid"
    when = when.replace(tzinfo=None)
    return repr((when - DATE_EPOCH) / datetime.timedelta(days=1))


def forms(seconds):
    when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds)
    return "\t".join([
        email.utils.format_datetime(when.replace(tzinfo=datetime.timezone.utc), usegmt=True),
        when.strftime("%A, %d-%b-%y %H:%M:%S GMT"),
        when.strftime("%a %b ") + ("%2d" % when.day) + when.strftime(" %H:%M:%S %Y"),
    ])


def main():
    for line in sys.stdin:
        kind, _, argument = line.rstrip("\n").partition("\t")
        if kind == "parse":
            print(parse(argument))
        elif kind == "forms":
            print(forms(int(argument)))
        elif kind == "format":
            print(email.utils.formatdate(int(argument), usegmt=True))
        else:
            print("unknown request")


if __name__ == "__main__":
    main()
