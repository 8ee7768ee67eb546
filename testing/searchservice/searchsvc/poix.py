"""Writes places as a POIX document: per place its point (degrees), its name and its address (the
postal code in front for a town of the postal data), in Shift_JIS as the search service sends it.
Characters without a code in code page 932 are written as character references."""
from xml.sax.saxutils import escape

from .query import UNITS_PER_DEGREE


def _degrees(units):
    return "%.7f" % (units / UNITS_PER_DEGREE)


def _poi(place):
    address = place.address
    if place.postal:
        address = "〒%s-%s %s" % (place.postal[:3], place.postal[3:], address)
    return ("<poi><point><pos><lat>%s</lat><lon>%s</lon></pos></point><name><nb>%s</nb></name>"
            "<address>%s</address></poi>\n" % (_degrees(place.latitude), _degrees(place.longitude),
                                               escape(place.name), escape(address)))


def document(found):
    text = ('<?xml version="1.0" encoding="Shift_JIS"?>\n<poix version="2.0" xml:lang="ja">\n'
            "<format><datum>wgs84</datum><unit>degree</unit></format>\n"
            + "".join(_poi(p) for p in found) + "</poix>\n")
    return text.encode("cp932", errors="xmlcharrefreplace")
