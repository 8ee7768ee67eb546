#!/usr/bin/env python3
"""Starts the search service stand-in (see searchsvc/server.py)."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from searchsvc.server import main  # noqa: E402

sys.exit(main())
