#!/usr/bin/env python3
"""Strict Base64 decoding by Python, for the scramble tests.

Reads one Base64 text a line on stdin and writes, a line each, the decoded
bytes in hexadecimal, or "invalid" when base64.b64decode(validate=True)
refuses the text.
"""
import base64
import binascii
import sys

for line in sys.stdin:
    try:
        print(base64.b64decode(line.rstrip("\n"), validate=True).hex())
    except (binascii.Error, ValueError):
        print("invalid")
