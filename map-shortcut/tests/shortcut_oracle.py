#!/usr/bin/env python3
"""Map shortcut files through Python's xml.etree (expat), independently of
libxml2, for conformance tests.

  shortcut_oracle.py read FILE
      Prints the Longitude, Latitude and RealScale texts of FILE's root
      MapShortcut, one a line ("-" for a missing element).
  shortcut_oracle.py write FOLDER
      Writes shortcut files as other programs may: children in another
      order, white space and indentation around the numbers, a Shift_JIS
      declaration with Japanese text, UTF-16 with a byte order mark. Each
      holds longitude 128761088, latitude 32836352 and real scale 25000.
"""

import os
import sys
import xml.etree.ElementTree as ET
from xml.dom import minidom

VALUES = {"Longitude": "128761088", "Latitude": "32836352", "RealScale": "25000"}


def read(path):
    root = ET.parse(path).getroot()
    assert root.tag == "MapShortcut", root.tag
    for name in ("Longitude", "Latitude", "RealScale"):
        child = root.find(name)
        print("-" if child is None else child.text)


def shortcut(order, comment=None):
    root = ET.Element("MapShortcut")
    if comment:
        root.append(ET.Comment(comment))
    for name in order:
        ET.SubElement(root, name).text = VALUES[name]
    return root


def write(folder):
    def put(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    put("reordered.llx", ET.tostring(shortcut(["RealScale", "Latitude", "Longitude"])))
    spaced = minidom.parseString(ET.tostring(shortcut(["Longitude", "Latitude", "RealScale"])))
    for element in spaced.documentElement.childNodes:
        element.firstChild.data = "\n\t  " + element.firstChild.data + " \r\n"
    put("spaced.llx", spaced.toprettyxml(indent="    ", encoding="utf-8"))
    put("sjis.llx", ET.tostring(shortcut(["Longitude", "Latitude", "RealScale"], " 東京駅 ソ表 "),
                                encoding="shift_jis", xml_declaration=True))
    put("utf16.llx", ET.tostring(shortcut(["Longitude", "Latitude", "RealScale"], " 大阪駅 "),
                                 encoding="utf-16", xml_declaration=True))


if __name__ == "__main__":
    {"read": read, "write": write}[sys.argv[1]](sys.argv[2])
