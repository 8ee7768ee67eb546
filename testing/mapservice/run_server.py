#!/usr/bin/env python3
"""Starts the map service stand-in (see mapsvc/server.py for options)."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from mapsvc.server import main  # noqa: E402

sys.exit(main())
