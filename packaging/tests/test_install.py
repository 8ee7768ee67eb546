"""`cmake --install` to a fresh prefix gives a system that starts (the
launcher registers the installed components for the user at the first start,
then the main program builds its whole user interface and quits), with valid
desktop files; the uninstall target leaves the prefix empty."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

BUILD = Path(os.environ["ZN_BINARY_DIR"])
CMAKE = os.environ.get("ZN_CMAKE", "cmake")


def run(*command, **options):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=600, **options)


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.prefix = Path(self.folder.name) / "prefix"
        self.prefix.mkdir()
        installed = run(CMAKE, "--install", BUILD, "--prefix", self.prefix)
        self.assertEqual(installed.returncode, 0, installed.stderr)

    def start(self, home):
        """The installed launcher in its check mode: quit once the frame is up."""
        runtime = home / "runtime"
        runtime.mkdir(parents=True, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "ZN_")) and k != "DISPLAY"}
        report = home / "report"
        report.unlink(missing_ok=True)
        env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), ZN_QUIT_WHEN="created",
                   ZN_STARTUP_REPORT=str(report))
        # A start that hangs (a message box nobody answers) ends after a while.
        started = run("timeout", 300, "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                      self.prefix / "bin" / "zendranet", env=env)
        self.assertEqual(started.returncode, 0, started.stdout + started.stderr)
        self.assertEqual([line.split()[0] for line in report.read_text().splitlines()], ["creating", "created"])
        return env

    def test_starts_from_the_prefix_and_uninstalls_to_nothing(self):
        home = Path(self.folder.name) / "home"
        env = self.start(home)
        # Every class the user's registry now names lives in the prefix.
        system = self.prefix / "lib" / "zendranet" / "System"
        env["ZN_REGISTRY_ROOT"] = str(home / ".config" / "zendranet" / "registry")
        listed = run(system / "zn_regsvr", "--list", env=env)
        libraries = {line.split()[-1] for line in listed.stdout.splitlines()}
        self.assertIn(str(system / "libTarkelFrame.so"), libraries)
        self.assertEqual({path for path in libraries if not path.startswith(str(system))}, set())
        # A second start finds its registration made.
        stamp = (home / ".config" / "zendranet" / "registry" / "installation").stat().st_mtime_ns
        self.start(Path(self.folder.name) / "home")
        self.assertEqual((home / ".config" / "zendranet" / "registry" / "installation").stat().st_mtime_ns, stamp)

        removed = run(CMAKE, "--build", BUILD, "--target", "uninstall")
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertEqual(sorted(str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*")), [])

    def test_resources_beside_the_components(self):
        # Every file the components read beside themselves in the build tree
        # (bitmaps, icons; not the scripts that draw them) is installed.
        def files(folder):
            return {str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file() and p.suffix != ".py"}

        built = files(BUILD / "bin" / "resources")
        self.assertEqual(files(self.prefix / "lib" / "zendranet" / "System" / "resources"), built)
        self.assertLessEqual({"TarkelMainMap/207.ico", "TarkelMainMap/213.ico", "TarkelMainMap/214.ico"}, built)
        self.assertEqual(run(CMAKE, "--build", BUILD, "--target", "uninstall").returncode, 0)

    def test_desktop_entry_and_file_types(self):
        share = self.prefix / "share"
        entry = share / "applications" / "zendranet.desktop"
        validated = run("desktop-file-validate", entry)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        text = entry.read_text()
        self.assertIn(f'Exec="{self.prefix}/bin/zendranet" %f', text)
        self.assertIn("MimeType=application/x-zendranet-map-shortcut;", text)
        self.assertTrue((share / "icons" / "hicolor" / "32x32" / "apps" / "zendranet.png").is_file())
        # The MIME database of the prefix knows the shortcut's file name.
        globs = (share / "mime" / "globs2").read_text()
        self.assertIn("application/x-zendranet-map-shortcut:*.llx", globs)
        self.assertEqual(run(CMAKE, "--build", BUILD, "--target", "uninstall").returncode, 0)


if __name__ == "__main__":
    unittest.main()
