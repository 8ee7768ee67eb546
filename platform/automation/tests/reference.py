#!/usr/bin/env python3
"""Reference values for the automation conformance tests, from Python's own
datetime, float repr and decimal modules. Output is one case per line of
blank-separated fields; every run with the same arguments prints the same."""
import calendar
import datetime
import decimal
import random
import struct
import sys

EPOCH = datetime.date(1899, 12, 30)


def date_value(dt):
    """The DATE of a datetime: whole days from 1899-12-30, the time of day as a
    fraction counted away from day 0."""
    days = (dt.date() - EPOCH).days
    frac = (dt.hour * 3600 + dt.minute * 60 + dt.second) / 86400.0
    return days + frac if days >= 0 else days - frac


def dates(count, seed):
    rng = random.Random(seed)
    fixed = [
        datetime.datetime(100, 1, 1), datetime.datetime(1600, 2, 29, 12), datetime.datetime(1899, 12, 29, 6),
        datetime.datetime(1899, 12, 29, 23, 59, 59), datetime.datetime(1899, 12, 30),
        datetime.datetime(1899, 12, 30, 0, 0, 1), datetime.datetime(1899, 12, 31, 23, 59, 59),
        datetime.datetime(1900, 2, 28), datetime.datetime(1900, 3, 1), datetime.datetime(1970, 1, 1),
        datetime.datetime(2000, 2, 29, 13, 45, 30), datetime.datetime(2038, 1, 19, 3, 14, 8),
        datetime.datetime(9999, 12, 31, 23, 59, 59),
    ]
    lo = datetime.datetime(100, 1, 1).toordinal()
    hi = datetime.datetime(9999, 12, 31).toordinal()
    randoms = [datetime.datetime.fromordinal(rng.randint(lo, hi)) +
               datetime.timedelta(seconds=rng.randrange(86400)) for _ in range(count)]
    for dt in fixed + randoms:
        unix = calendar.timegm(dt.timetuple())
        print(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, dt.isoweekday() % 7,
              repr(date_value(dt)), unix)


def automation_text(x):
    """Our text form of a double, built from the shortest digits Python's repr picks."""
    sign, digits, exp = decimal.Decimal(repr(x)).normalize().as_tuple()
    digits = ''.join(map(str, digits))
    e = len(digits) - 1 + exp  # x = d.ddd × 10^e
    s = '-' if sign else ''
    if x == 0:
        return '0'
    if -5 <= e <= 14:
        if e < 0:
            return s + '0.' + '0' * (-e - 1) + digits
        if e + 1 >= len(digits):
            return s + digits + '0' * (e + 1 - len(digits))
        return s + digits[:e + 1] + '.' + digits[e + 1:]
    mantissa = digits[0] + ('.' + digits[1:] if len(digits) > 1 else '')
    return '%s%sE%s%02d' % (s, mantissa, '-' if e < 0 else '+', abs(e))


def reals(count, seed):
    rng = random.Random(seed)
    fixed = [0.1, 1.5, -3.0, 1e20, 1e-5, 1.5e-6, 123456789012345.0, 1e15, 5e-324, 2.2250738585072014e-308,
             1.7976931348623157e308, 0.30000000000000004, 100.0, 1e14, 99999999999999.98]
    values = list(fixed)
    while len(values) < len(fixed) + count:
        if rng.random() < 0.5:
            bits = rng.getrandbits(64)
            x = struct.unpack('<d', struct.pack('<Q', bits))[0]
            if x != x or x in (float('inf'), float('-inf')):
                continue
        else:  # values of everyday size
            x = round(rng.uniform(-1e7, 1e7), rng.randrange(0, 8))
        values.append(x)
    for x in values:
        bits = struct.unpack('<Q', struct.pack('<d', x))[0]
        print(bits, automation_text(x), repr(x))


def decimals(count, seed):
    """Decimal texts and their value rounded half to even as a 64-bit integer
    ("overflow" when outside the signed 64-bit range)."""
    rng = random.Random(seed)
    for _ in range(count):
        whole = str(rng.randrange(10 ** rng.randrange(0, 21)))
        frac = ''.join(rng.choice('0123456789') for _ in range(rng.randrange(0, 6)))
        if rng.random() < 0.3:
            frac = frac[:1] + '5' if rng.random() < 0.5 else '5'  # ties
        text = ('-' if rng.random() < 0.5 else '') + whole + ('.' + frac if frac else '')
        if rng.random() < 0.3:
            text += 'e%d' % rng.randrange(-3, 4)
        value = decimal.Decimal(text).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_EVEN,
                                               context=decimal.Context(prec=100))
        ok = -2 ** 63 <= value < 2 ** 63
        print(text, int(value) if ok else 'overflow')


if __name__ == '__main__':
    kind, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    {'dates': dates, 'reals': reals, 'decimals': decimals}[kind](count, seed)
