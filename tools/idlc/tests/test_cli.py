"""The command line: where the outputs go, the dependency file, and the
exit status and message on bad input."""

import importlib.machinery
import importlib.util
import io
import json
import os
import tempfile
import unittest
from contextlib import redirect_stderr

IDLC = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "idlc")


def load_idlc():
    loader = importlib.machinery.SourceFileLoader("idlc_main", IDLC)
    spec = importlib.util.spec_from_loader("idlc_main", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.idlc = load_idlc()
        self.root = tempfile.TemporaryDirectory()
        self.addCleanup(self.root.cleanup)

    def write(self, relative, text):
        path = os.path.join(self.root.name, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_outputs_land_under_the_folder_name_and_imports_are_reported(self):
        self.write("shared/base.idl", "enum Colour { Red };")
        main = self.write("Component/Component.idl",
                          'import "base.idl";\n'
                          "[uuid(11111111-2222-3333-4444-555555555555)] library COMPLib { };")
        out = os.path.join(self.root.name, "out")
        depfile = os.path.join(self.root.name, "main.d")
        status = self.idlc.main(["-I", os.path.join(self.root.name, "shared"), "-o", out,
                                 "--depfile", depfile, main])
        self.assertEqual(status, 0)
        for name in ("Component.h", "Component_dispatch.cpp", "Component.json"):
            self.assertTrue(os.path.isfile(os.path.join(out, "Component", name)), name)
        with open(os.path.join(out, "Component", "Component.h"), encoding="utf-8") as f:
            self.assertIn("#include <shared/base.h>", f.read())
        with open(os.path.join(out, "Component", "Component.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["library"]["name"], "COMPLib")
        with open(depfile, encoding="utf-8") as f:
            target, inputs = f.read().split(": ")
        self.assertEqual(target, os.path.join(out, "Component", "Component.h"))
        self.assertEqual(sorted(inputs.split()),
                         sorted([main, os.path.join(self.root.name, "shared", "base.idl")]))

    def test_errors_fail_with_the_location_and_write_nothing(self):
        bad = self.write("ifc/bad.idl", "enum E { A }\n")
        out = os.path.join(self.root.name, "out")
        stderr = io.StringIO()
        with redirect_stderr(stderr):
            status = self.idlc.main(["-o", out, bad])
        self.assertEqual(status, 1)
        self.assertIn(f"{bad}:1: error: expected ';'", stderr.getvalue())
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
