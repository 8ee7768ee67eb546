#!/usr/bin/env python3
"""Independent answers for the map window conversion tests.

Reads one request a line on stdin and writes one answer a line:
  "text<TAB>prefix<TAB>value"  -> the position text of value (1/256 arc-seconds),
                                  rounded to tenths of a second with Decimal
  "offset<TAB>lat<TAB>e<TAB>n" -> "dlon<TAB>dlat": the scale bar's offsets
                                  (meridian radius at lat, parallel radius after
                                  the northward step, pi as 3.14159), with the
                                  ellipsoid derived from its axis and flattening
  "geodesic<TAB>lat<TAB>az<TAB>s" -> "dlon<TAB>dlat": the true geodesic step of
                                  s metres at azimuth az degrees (Vincenty's direct
                                  solution), in 1/256 arc-seconds
"""
import decimal
import math
import sys

A = 6377397.155
F = 1 / 299.152813
B = A * (1 - F)
E2 = F * (2 - F)
UNITS_PER_SECOND = 256


def text(prefix, value):
    tenths = (decimal.Decimal(value) / UNITS_PER_SECOND * 10).quantize(
        decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP)
    tenths = int(tenths)
    seconds, tenth = divmod(tenths, 10)
    minutes, second = divmod(seconds, 60)
    degree, minute = divmod(minutes, 60)
    return "%s%d.%d.%d.%d" % (prefix, degree, minute, second, tenth)


def offset(lat, east, north):
    pi = 3.14159
    to_radians = pi / (180 * 3600 * UNITS_PER_SECOND)
    phi = lat * to_radians
    w = math.sqrt(1 - E2 * math.sin(phi) ** 2)
    meridian = A * (1 - E2) / w ** 3
    dphi = north / meridian
    phi2 = phi + dphi
    parallel = A * math.cos(phi2) / math.sqrt(1 - E2 * math.sin(phi2) ** 2)
    return east / parallel / to_radians, dphi / to_radians


def geodesic(lat, azimuth, distance):
    to_radians = math.pi / (180 * 3600 * UNITS_PER_SECOND)
    phi1 = lat * to_radians
    alpha1 = math.radians(azimuth)
    u1 = math.atan((1 - F) * math.tan(phi1))
    sigma1 = math.atan2(math.tan(u1), math.cos(alpha1))
    sin_alpha = math.cos(u1) * math.sin(alpha1)
    cos2_alpha = 1 - sin_alpha ** 2
    u2 = cos2_alpha * (A * A - B * B) / (B * B)
    big_a = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)))
    big_b = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)))
    sigma = distance / (B * big_a)
    while True:
        cos_2sm = math.cos(2 * sigma1 + sigma)
        delta = big_b * math.sin(sigma) * (cos_2sm + big_b / 4 * (
            math.cos(sigma) * (-1 + 2 * cos_2sm ** 2)
            - big_b / 6 * cos_2sm * (-3 + 4 * math.sin(sigma) ** 2) * (-3 + 4 * cos_2sm ** 2)))
        following = distance / (B * big_a) + delta
        if abs(following - sigma) < 1e-14:
            sigma = following
            break
        sigma = following
    cos_2sm = math.cos(2 * sigma1 + sigma)
    sin_s, cos_s = math.sin(sigma), math.cos(sigma)
    phi2 = math.atan2(
        math.sin(u1) * cos_s + math.cos(u1) * sin_s * math.cos(alpha1),
        (1 - F) * math.hypot(sin_alpha, math.sin(u1) * sin_s - math.cos(u1) * cos_s * math.cos(alpha1)))
    lam = math.atan2(sin_s * math.sin(alpha1),
                     math.cos(u1) * cos_s - math.sin(u1) * sin_s * math.cos(alpha1))
    c = F / 16 * cos2_alpha * (4 + F * (4 - 3 * cos2_alpha))
    dlon = lam - (1 - c) * F * sin_alpha * (
        sigma + c * sin_s * (cos_2sm + c * cos_s * (-1 + 2 * cos_2sm ** 2)))
    return dlon / to_radians, (phi2 - phi1) / to_radians


def answer(line):
    kind, *args = line.split("\t")
    if kind == "text":
        return text(args[0], int(args[1]))
    if kind == "offset":
        return "%r\t%r" % offset(int(args[0]), float(args[1]), float(args[2]))
    if kind == "geodesic":
        return "%r\t%r" % geodesic(int(args[0]), float(args[1]), float(args[2]))
    return "unknown"


def main():
    for line in sys.stdin:
        print(answer(line.rstrip("\n")), flush=True)


if __name__ == "__main__":
    main()
