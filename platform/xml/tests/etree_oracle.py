#!/usr/bin/env python3
"""Reads and writes XML files with Python's xml.etree (expat), independently
of libxml2, for conformance tests.

  etree_oracle.py read FILE
      Reads "/Root/Group/Element" paths from standard input, one a line, and
      prints for each the JSON text of that element in FILE ("" for an empty
      element, null when it is missing).
  etree_oracle.py write ENCODING_NAME
      Reads "/Root/Group/Element<TAB>text" lines and prints the document they
      describe as UTF-8, each value surrounded by white space and indentation,
      after an XML declaration naming ENCODING_NAME ("-" for none). The caller
      converts the bytes into the declared encoding (iconv).

Python's expat reads no multi-byte encoding but UTF-8, so "read" decodes the
bytes with the codec the declaration names before parsing.
"""

import json
import re
import sys
import xml.etree.ElementTree as ET


def parse(path):
    data = open(path, "rb").read()
    declared = re.match(rb'<\?xml[^>]*encoding=["\']([A-Za-z0-9._-]+)["\']', data)
    return ET.fromstring(data.decode(declared.group(1).decode() if declared else "utf-8"))


def read(path):
    root = parse(path)
    for line in sys.stdin:
        steps = line.strip().split("/")[1:]
        node = root if steps[0] == root.tag else None
        if node is not None and len(steps) > 1:
            node = root.find("/".join(steps[1:]))
        print(json.dumps(None if node is None else (node.text or "")), flush=True)


def write(encoding_name):
    root = None
    for line in sys.stdin:
        path, text = line.rstrip("\n").split("\t", 1)
        steps = path.split("/")[1:]
        if root is None:
            root = ET.Element(steps[0])
        node = root
        for step in steps[1:]:
            child = node.find(step)
            node = ET.SubElement(node, step) if child is None else child
        node.text = "\n\t  " + text + "  \n\t"
    ET.indent(root, space="  ")
    body = ET.tostring(root, encoding="unicode")
    if encoding_name != "-":
        body = '<?xml version="1.0" encoding="%s"?>\n' % encoding_name + body
    sys.stdout.buffer.write(body.encode("utf-8"))


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        write(sys.argv[2])
