"""The run command in its picture mode, as a user without a display runs it:
the stand-ins start, the viewer logs in over TLS trusting the run's own
certificate authority, draws the home position, and everything ends with the
viewer. The picture goes to <build>/artifacts/run_command_x_test/."""
import os
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

from PIL import Image

SOURCE = Path(os.environ["ZN_SOURCE_DIR"])
BUILD = Path(os.environ["ZN_BINARY_DIR"])


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5):
            return True
    except OSError:
        return False


class RunCommandTest(unittest.TestCase):
    def test_draws_the_home_position_and_ends_with_the_viewer(self):
        picture = BUILD / "artifacts" / "run_command_x_test" / "viewer.png"
        picture.unlink(missing_ok=True)
        with tempfile.TemporaryDirectory() as folder:
            state = Path(folder) / "state"
            runtime = Path(folder) / "runtime"
            runtime.mkdir(mode=0o700)
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            env.update(ZN_BUILD_DIR=str(BUILD), ZN_RUN_STATE=str(state), XDG_RUNTIME_DIR=str(runtime))
            run = subprocess.run([SOURCE / "scripts" / "run", "--no-setup", "--no-build", "--screenshot", picture],
                                 env=env, capture_output=True, text=True, timeout=600)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

            steps = [line.split()[0] for line in (state / "startup-report").read_text().splitlines()]
            self.assertEqual(steps, ["creating", "created", "drawn"])
            # The login went to the stand-in over TLS, so the viewer trusted
            # the run's authority, which is in no system store.
            logins = (state / "logs" / "login-requests.jsonl").read_text()
            self.assertIn("/cgi-bin/login.cgi?access_key=stand-in", logins)
            self.assertIn("GetDisp.cgi", (state / "logs" / "map.err").read_text())
            for name in ("map", "login", "search"):
                port = int((state / "logs" / f"{name}.log").read_text().split()[1])
                self.assertFalse(accepts(port), f"the {name} stand-in still runs")

        with Image.open(picture) as image:
            colours = image.convert("RGB").getcolors(maxcolors=1 << 20)
        self.assertIsNotNone(colours)
        self.assertGreater(len(colours), 32, "the screen shows a drawn map, not a blank or plain window")


if __name__ == "__main__":
    unittest.main()
