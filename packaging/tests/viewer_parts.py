"""Whether the build tree holds every component the frame creates: until the
last of them is built the viewer cannot start, and the tests that start it
skip themselves."""
import subprocess

# The controller, the function window and the print object, the components
# built last.
LAST_BUILT = ("{E5F87846-BCB7-4AC2-BFD3-A5706FB1FA44}", "{5734B4B1-4003-43C1-97F9-E2038C7DC489}",
              "{25D1C2AF-BAF5-4823-A961-66497F32504E}")


def missing_parts(build):
    listed = subprocess.run([str(build / "bin" / "zn_regsvr"), "--root", str(build / "registry"), "--list"],
                            capture_output=True, text=True, check=True).stdout
    return [clsid for clsid in LAST_BUILT if clsid not in listed]
