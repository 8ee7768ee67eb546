#!/usr/bin/python3
"""A user's day with the viewer, on a virtual X server, run by the run
command in the viewer's place (scripts/run --with), so that the stand-ins and
the viewer's folders are the run's while the test starts the program itself,
as often as it needs:

- the first start draws the home position; the map is dragged and zoomed
  with Ctrl and the wheel (xdotool); a place is searched for by typing into
  the search pane's page in the web engine, and the map moves there; the
  place becomes a favorite; a drag shows the land beside it; quit;
- the second start lists the favorite, which takes the map back to the
  place; the view prints to a PDF file; offline, the drag of the first start
  shows the same land again from the disk cache alone; quit;
- a third start takes a shortcut file from a second start of the program,
  which ends.

Every step waits for what it causes: a window, a line of a log, a file, a
picture on the screen. The pictures go to <build>/artifacts/day_x_test/, the
logs of the stand-ins and the viewer to the run's folder (ZN_RUN_STATE)."""
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
from io import BytesIO
from pathlib import Path

from PIL import Image, ImageChops, ImageFilter

SOURCE = Path(os.environ["ZN_SOURCE_DIR"])
BUILD = Path(os.environ["ZN_BINARY_DIR"])
ARTIFACTS = BUILD / "artifacts" / "day_x_test"
sys.path.insert(0, str(SOURCE / "scripts"))
sys.path.insert(0, str(SOURCE / "testing" / "searchservice"))
import skin_reader  # noqa: E402
from searchsvc import search  # noqa: E402
from searchsvc.query import UNITS_PER_DEGREE, Query  # noqa: E402

SKIN = skin_reader.Skin(str(SOURCE / "data" / "Skin" / "Standard.xml"))
TITLE = "Velmora ZendraNet"  # the main map's and the controller's
PLACE = "札幌市"  # far from the home position
FAVORITE = "Day out"  # sorts before the Japanese titles of the default favorites
DRAG = (-160, -100)  # how far the map's content follows the pointer
PAGE_BACKGROUND = (0xF4, 0xF6, 0xF8)  # the function pages' body (pane.css)
FOCUS_RING = (0xE5, 0x97, 0x00)  # the web engine's ring around the control with the keyboard focus
FIELD_WIDTH = 150  # the pages' text fields are wider, their buttons and lists of choices narrower
LIST_BORDER = (0xC8, 0xD0, 0xD8)
LIST_BACKGROUND = (0xFF, 0xFF, 0xFF)
SELECTED_ROW = (0x3C, 0x78, 0xB4)
# What the map shows where a unit is not drawn yet: the plot control's
# background colour, in blocks larger than any line of the map has.
UNDRAWN = (0x4E, 0x83, 0xD1)
UNDRAWN_BLOCK = 7
# A guard against a hang, not a wait: every wait ends at its event.
PATIENCE = 300


def wait_for(what, check):
    deadline = time.monotonic() + PATIENCE
    while not (result := check()):
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} after {PATIENCE} s")
        time.sleep(0.05)
    return result


def same_share(a, b):
    """The share of pixels two pictures of one size have alike."""
    difference = ImageChops.difference(a.convert("RGB"), b.convert("RGB")).convert("L")
    return difference.histogram()[0] / (a.width * a.height)


def shifted_share(before, after, dx, dy):
    """How much of `after` shows `before` moved by (dx, dy)."""
    w, h = before.size
    old = before.crop((max(-dx, 0), max(-dy, 0), w - max(dx, 0), h - max(dy, 0)))
    new = after.crop((max(dx, 0), max(dy, 0), w + min(dx, 0), h + min(dy, 0)))
    return same_share(old, new)


def moved(before, after, dx, dy):
    """Whether `after` shows `before` moved by (dx, dy), give or take a
    pixel of rounding."""
    return max(shifted_share(before, after, dx + ex, dy + ey) for ex in (-1, 0, 1) for ey in (-1, 0, 1)) > 0.95


def map_share(page):
    """The share of a printed page's map frame that holds more than white
    paper. The frame's top is the first mark on the page, its bottom the last
    row marked across its width."""
    marks = ImageChops.invert(page).convert("L").point(lambda v: 255 if v > 16 else 0)
    left, top, right, _ = marks.getbbox()

    def across(row):
        return marks.crop((left, row, right, row + 1)).histogram()[255] > 0.9 * (right - left)

    bottom = max(row for row in range(top, page.height) if across(row))
    inside = marks.crop((left + 4, top + 4, right - 4, bottom - 4))
    return inside.histogram()[255] / (inside.width * inside.height)


def closest(picture, candidates):
    """The name of the candidate picture most like `picture`."""
    return max(candidates, key=lambda name: same_share(picture, candidates[name]))


def centre(rect, left=0, top=0):
    return (left + (rect[0] + rect[2]) // 2, top + (rect[1] + rect[3]) // 2)


class Display:
    """The virtual X server the run started: its windows, input and pictures."""

    def __init__(self, env):
        self.env = env

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *map(str, arguments)], env=self.env, capture_output=True, text=True,
                              check=True).stdout

    def paste(self, text):
        """Puts `text` where the keyboard is, through the clipboard: typing
        characters the keymap lacks remaps a key for each, and a busy client
        that reads the key after the remapping has moved on loses it."""
        # xclip stays to serve the clipboard, with nothing of ours open.
        subprocess.run(["xclip", "-selection", "clipboard"], input=text, env=self.env, text=True, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.xdotool("key", "ctrl+v")

    def found(self, title):
        """(window, (x, y, width, height)) of each visible window with that
        title."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=self.env,
                               capture_output=True, text=True).stdout.split()
        out = []
        for window in found:
            # A window gone meanwhile has no geometry.
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                                      capture_output=True, text=True)
            if geometry.returncode == 0:
                shell = dict(line.split("=", 1) for line in geometry.stdout.split())
                out.append((window, tuple(int(shell[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))))
        return out

    def windows(self, title):
        """(x, y, width, height) of each visible window with that title."""
        return [where for _, where in self.found(title)]

    def give_keyboard(self, title, where):
        """Gives the keyboard to a window without a click into it, which
        would take the focus from the control that has it."""
        self.xdotool("windowfocus", next(window for window, place in self.found(title) if place == where))

    def picture(self):
        shot = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, capture_output=True, check=True)
        with Image.open(BytesIO(shot.stdout)) as image:
            return image.convert("RGB")

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)

    def park_pointer(self):
        """Away from every window, so that nothing shows its hover look."""
        self.xdotool("mousemove", 1270, 1010)


class Viewer:
    """One start of the program, with its main map and controller."""

    def __init__(self, display, env, name):
        self.display = display
        self.report = Path(env["ZN_RUN_STATE"]) / f"{name}-startup-report"
        self.report.unlink(missing_ok=True)
        with open(Path(env["ZN_RUN_STATE"]) / "logs" / f"{name}-viewer.log", "wb") as log:
            self.process = subprocess.Popen([BUILD / "bin" / "ZenNet"], stdout=log, stderr=subprocess.STDOUT,
                                            env={**env, "ZN_STARTUP_REPORT": str(self.report)})
        wait_for("drawn home position", self.drawn)
        windows = wait_for("main map and controller", lambda: len(w := display.windows(TITLE)) >= 2 and w)
        controller = SKIN.rect("Controler")
        self.controller = next(w for w in windows if w[2:] == (controller[2], controller[3]))
        self.main = max(windows, key=lambda w: w[2])
        SKIN.resize("MainWindow", self.main[2], self.main[3])
        body = SKIN.rect("MainWindow.BodyBase")
        self.body_box = (self.main[0] + body[0], self.main[1] + body[1], self.main[0] + body[2], self.main[1] + body[3])

    def drawn(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the viewer ended with {self.process.returncode} before the map was drawn")
        return self.report.exists() and "drawn" in self.report.read_text()

    def body(self, picture=None):
        return (picture or self.display.picture()).crop(self.body_box)

    def body_centre(self):
        return centre(self.body_box)

    def press(self, item):
        """Clicks a control of the controller panel."""
        self.display.click(*centre(SKIN.rect(item), *self.controller[:2]))
        self.display.park_pointer()

    def lamp(self, item, picture=None):
        """Which of an online status lamp's pictures the panel shows."""
        x, y = self.controller[:2]
        left, top, right, bottom = SKIN.rect(item)
        shown = (picture or self.display.picture()).crop((x + left, y + top, x + right, y + bottom))
        parts = {}
        for number in range(16):
            if part := SKIN.picture(item, f"PictureList/Parts{number}/Image/Source"):
                parts[Path(SKIN.image_path(item, f"PictureList/Parts{number}/Image/Source")).stem] = part
        return closest(shown, parts)

    def complete(self):
        """The map's picture, once every unit in it is drawn."""
        body = self.body()
        undrawn = ImageChops.difference(body, Image.new("RGB", body.size, UNDRAWN)).convert("L")
        undrawn = undrawn.point(lambda v: 255 if v == 0 else 0).filter(ImageFilter.MinFilter(UNDRAWN_BLOCK))
        return body if undrawn.getbbox() is None else None

    def drag(self, dx, dy):
        x, y = self.body_centre()
        self.display.xdotool("mousemove", x, y, "mousedown", 1, "mousemove", x + dx // 2, y + dy // 2,
                             "mousemove", x + dx, y + dy, "mouseup", 1)

    def quit(self):
        self.press("Controler.Quit")
        wait_for("end of the viewer", lambda: self.process.poll() is not None)
        return self.process.returncode


class DayTest(unittest.TestCase):
    def setUp(self):
        self.viewers = []
        shutil.rmtree(ARTIFACTS, ignore_errors=True)
        ARTIFACTS.mkdir(parents=True)
        self.state = Path(os.environ["ZN_RUN_STATE"])
        # A display of the test's own: Xvfb writes its number once it takes
        # clients.
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(xvfb.wait)
        self.addCleanup(xvfb.terminate)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        self.assertTrue(number, "Xvfb did not start")
        self.env = {**os.environ, "DISPLAY": f":{number}"}
        self.display = Display(self.env)
        self.addCleanup(self.end_viewers)

    def end_viewers(self):
        if self.viewers:
            self.keep("last")
        for viewer in self.viewers:
            if viewer.process.poll() is None:
                viewer.process.kill()
                viewer.process.wait()

    def start(self, name):
        viewer = Viewer(self.display, self.env, name)
        self.viewers.append(viewer)
        return viewer

    def keep(self, name, picture=None):
        (picture or self.display.picture()).save(ARTIFACTS / f"{name}.png")

    def map_requests(self):
        """The map stand-in's request lines so far."""
        return [line for line in (self.state / "logs" / "map.err").read_text().splitlines() if '"GET ' in line]

    def scale_ids(self):
        return {int(m) for line in self.map_requests() for m in re.findall(r"GetDisp\.cgi\?.*ScaleID=(\d+)", line)}

    def function_window(self):
        """The function window, once its page shows: (x, y, width, height)."""
        size = SKIN.rect("Function")[2:]

        def shown():
            window = next((w for w in self.display.windows(TITLE) if w[2:] == size), None)
            return window if window and self.display.picture().getpixel(
                (window[0] + window[2] // 2, window[1] + window[3] - 16)) == PAGE_BACKGROUND else None

        return wait_for("function page", shown)

    def focus_ring(self, pane):
        """The box of the focus ring a function page shows, or None."""
        x, y, w, h = pane
        ring = ImageChops.difference(self.display.picture().crop((x, y, x + w, y + h)),
                                     Image.new("RGB", (w, h), FOCUS_RING)).convert("L")
        return ring.point(lambda v: 255 if v == 0 else 0).getbbox()

    def type_into_field(self, pane, tabs, text):
        """Types into a field of a function page: the page gets the keyboard,
        `tabs` presses of Tab reach the field from the page's own focus, and
        the text is pasted once the field shows the focus ring (wider than
        any other control's)."""
        self.display.give_keyboard(TITLE, pane)
        if tabs:
            self.display.xdotool("key", *["Tab"] * tabs)
        wait_for("field with the keyboard focus", lambda: (box := self.focus_ring(pane)) and
                 box[2] - box[0] > FIELD_WIDTH)
        self.display.paste(text)

    def pane_closed(self):
        size = SKIN.rect("Function")[2:]
        return all(w[2:] != size for w in self.display.windows(TITLE))

    def row_colours(self, pane, row, picture=None):
        """The colours across a row of a function page's list."""
        picture = picture or self.display.picture()
        line = picture.crop((pane[0] + 10, row[1], pane[0] + pane[2] - 10, row[1] + 1))
        return {colour for _, colour in line.getcolors(line.width)}

    def listed_row(self, pane):
        """The screen point of the first row of a function page's list (under
        the first edge in the list's border colour with the list's white below
        it), once the row shows text; None until then."""
        x, y, w, h = pane
        picture = self.display.picture()
        column = x + w // 3
        top = next((row for row in range(y, y + h - 1) if picture.getpixel((column, row)) == LIST_BORDER and
                    picture.getpixel((column, row + 1)) == LIST_BACKGROUND), None)
        if top is None:
            return None
        row = (column, top + 12)
        return row if any(max(colour) < 128 for colour in self.row_colours(pane, row, picture)) else None

    def test_a_day_with_the_viewer(self):
        place, beside, favorite = self.first_start()
        self.second_start(place, beside)
        self.third_start(place, favorite)

    def first_start(self):
        """Home, drag, zoom, search, favorite, the land beside the place, quit:
        the pictures of the place and of the land beside it, and the
        favorite's file."""
        expected = search.find(Query(kind="SRCH_NAME", fields={"Name": PLACE}))[0]
        viewer = self.start("first")
        home = wait_for("home position drawn", viewer.complete)
        self.keep("01-home")
        self.assertGreater(len(home.getcolors(1 << 20)), 32, "a map, not a plain colour")
        self.assertTrue(self.map_requests(), "the map came from the stand-in")

        # A drag: the map follows the pointer.
        viewer.drag(*DRAG)
        wait_for("dragged map", lambda: moved(home, viewer.body(), *DRAG))
        dragged = wait_for("dragged map drawn", viewer.complete)
        self.keep("02-dragged")

        # Ctrl and the wheel towards the user: one scale closer.
        closer = min(self.scale_ids()) - 1
        self.display.xdotool("mousemove", *viewer.body_centre(), "keydown", "ctrl", "click", 5, "keyup", "ctrl")
        wait_for("units of the closer scale", lambda: closer in self.scale_ids())
        zoomed = wait_for("zoomed map drawn", viewer.complete)
        self.keep("03-zoomed")
        self.assertLess(same_share(dragged, zoomed), 0.9)

        # The search pane: the place typed into the page, the first place
        # found picked; the map moves there.
        viewer.press("Controler.Search")
        pane = self.function_window()
        self.type_into_field(pane, 0, PLACE)  # the page puts the focus in its field
        self.display.xdotool("key", "Return")
        row = wait_for("places found", lambda: self.listed_row(pane))
        self.keep("04-found")
        asked = len(self.map_requests())
        self.display.click(*row)
        place_mesh = "MeshCode=%02d%02d" % (expected.latitude * 3 // (2 * UNITS_PER_DEGREE),
                                            expected.longitude // UNITS_PER_DEGREE - 100)
        wait_for("units of the place", lambda: any(place_mesh in line for line in self.map_requests()[asked:]))
        viewer.press("Controler.Search")  # closes the pane
        wait_for("pane closed", self.pane_closed)
        place = wait_for("place drawn", viewer.complete)
        self.keep("05-place")

        # The place becomes a favorite: its file holds the map's position.
        viewer.press("Controler.Favorites")
        pane = self.function_window()
        wait_for("favorites listed", lambda: self.listed_row(pane))
        self.type_into_field(pane, 1, FAVORITE)  # the new favorite's name: the first control not disabled
        self.display.xdotool("key", "Return")
        favorite = wait_for("favorite file", lambda: next(Path(self.env["HOME"]).rglob(f"{FAVORITE}.llx"), None))
        self.keep("06-favorite")
        shortcut = favorite.read_text()
        self.assertAlmostEqual(int(re.search(r"<Longitude>(-?\d+)<", shortcut)[1]), expected.longitude, delta=128)
        self.assertAlmostEqual(int(re.search(r"<Latitude>(-?\d+)<", shortcut)[1]), expected.latitude, delta=128)
        self.assertIn("<RealScale>25000</RealScale>", shortcut)
        viewer.press("Controler.Favorites")
        wait_for("pane closed", self.pane_closed)

        # Beside the place, seen once online.
        viewer.drag(*DRAG)
        wait_for("dragged map", lambda: moved(place, viewer.body(), *DRAG))
        beside = wait_for("map beside the place drawn", viewer.complete)
        self.keep("07-beside-the-place")
        self.assertEqual(viewer.quit(), 0)
        return place, beside, favorite

    def second_start(self, place, beside):
        """The favorite, listed, takes the map to the place; print; offline,
        the land beside the place from the disk cache; quit."""
        viewer = self.start("second")
        viewer.press("Controler.Favorites")
        pane = self.function_window()
        # The favorite selected, the page's jump button (the control after
        # the list) takes the map there.
        row = wait_for("favorites listed", lambda: self.listed_row(pane))
        self.display.click(*row)
        wait_for("favorite selected", lambda: SELECTED_ROW in self.row_colours(pane, row))
        self.display.xdotool("key", "Tab")
        wait_for("jump button with the keyboard focus", lambda: self.focus_ring(pane))
        self.display.xdotool("key", "Return")
        # The pane covers the map's lower part.
        uncovered = (0, 0, place.width, min(pane[1] - viewer.body_box[1], place.height))
        wait_for("map at the favorite", lambda: same_share(place.crop(uncovered), viewer.body().crop(uncovered)) > 0.98)
        self.keep("08-favorite-after-restart")
        viewer.press("Controler.Favorites")
        wait_for("pane closed", self.pane_closed)
        wait_for("map at the favorite", lambda: same_share(place, viewer.body()) > 0.98)

        # Printing: the page-setup dialog's OK prints to a PDF file in the
        # documents folder, whose map area shows the map.
        viewer.press("Controler.Print")
        wait_for("page setup", lambda: self.display.windows("Page Setup"))
        self.keep("09-page-setup")
        self.display.xdotool("key", "Return")
        pdf = Path(self.env["HOME"]) / "ZendraNet.pdf"
        wait_for("printed page", lambda: not self.display.windows("Page Setup") and pdf.exists() and
                 subprocess.run(["pdfinfo", pdf], capture_output=True).returncode == 0)
        subprocess.run(["pdftoppm", "-r", "50", "-singlefile", "-png", pdf, ARTIFACTS / "10-printed"], check=True)
        with Image.open(ARTIFACTS / "10-printed.png") as page:
            self.assertGreater(map_share(page.convert("RGB")), 0.5, "the printed map area shows a map")

        # Offline: the land beside the place comes from the disk cache alone.
        viewer.press("Controler.Offline")
        wait_for("offline switch", lambda: viewer.lamp("Controler.OfflineStatus") == "controller-status-offline")
        asked = len(self.map_requests())
        viewer.drag(*DRAG)
        wait_for("map beside the place", lambda: same_share(beside, viewer.body()) > 0.98)
        self.keep("11-offline-from-the-cache")
        self.assertEqual(self.map_requests()[asked:], [], "offline, nothing was asked of the map service")
        self.assertEqual(viewer.quit(), 0)

    def third_start(self, place, favorite):
        """A second start of the program hands the favorite's file over to
        the running one and ends."""
        viewer = self.start("third")
        second = subprocess.run([BUILD / "bin" / "ZenNet", favorite], env=self.env, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0)
        wait_for("map at the handed-over place", lambda: same_share(place, viewer.body()) > 0.98)
        self.keep("12-handed-over")
        self.assertEqual(viewer.quit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
