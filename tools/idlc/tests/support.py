"""Compiles IDL text written to a temporary folder, for the unit tests."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from idl.model import Compiler  # noqa: E402

IUNKNOWN_BASED = """
[object, uuid(11111111-2222-3333-4444-555555555555)]
interface ICustom : IUnknown
{
%s
};
"""

DUAL = """
[object, dual, uuid(11111111-2222-3333-4444-666666666666)]
interface IAuto : IDispatch
{
%s
};
"""


def compile_text(text, files=None, name="main.idl"):
    """Writes `text` as ifc/<name> (and `files` beside it) and compiles it."""
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "ifc")
        os.makedirs(folder)
        for file_name, content in dict(files or {}, **{name: text}).items():
            with open(os.path.join(folder, file_name), "w", encoding="utf-8") as f:
                f.write(content)
        return Compiler().load(os.path.join(folder, name))


def method_of(module, interface, cpp_name):
    iface = next(i for i in module.items if getattr(i, "name", None) == interface)
    return next(m for m in iface.methods if m.cpp_name == cpp_name)
