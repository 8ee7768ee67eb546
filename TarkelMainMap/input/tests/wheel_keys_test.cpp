/*
 * Checks which map requests come from wheel messages, arrow-key messages and injected key presses.
 * The first two tests send messages directly and walk a table of cases; the last pumps the
 * thread's queue itself so that the hook sees the keys. Requests() holds just what came since the
 * previous read, so each case starts from nothing.
 */
#include "input_fixture.h"

namespace main_map_input_test {
namespace {

// Key state goes in the low word, the signed delta in the high word. Narrowing to 16 bits first
// keeps a negative delta's sign extension out: -120 becomes 0xFF88.
WPARAM Wheel(WORD keys, int delta) {
  return static_cast<WPARAM>(keys) | static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16;
}

TEST_F(InputTest, WheelScrollsWithShiftZoomsWithCtrlAndIgnoresOtherKeyStates) {
  struct Case {
    const char* name;
    WORD keys;
    int delta;
    LONG scale;
    std::string request;  // empty: none
  };
  // Scrolling counts whole pixels of ten units: 120 gives 30 pixels, or 300 units, while 7 gives 7
  // * 30 / 120 = 1.75, cut to 1 pixel, or 10 units. A zoom that cannot move still issues a request
  // with the unchanged scale.
  const Case cases[] = {
      {"shift forward scrolls north", MK_SHIFT, 120, 12500, Position(0, 300)},
      {"shift backward scrolls south", MK_SHIFT, -120, 12500, Position(0, -300)},
      {"shift small delta truncates", MK_SHIFT, 7, 12500, Position(0, 10)},
      {"ctrl forward zooms out", MK_CONTROL, 120, 12500, "SetRealScale(25000)"},
      {"ctrl backward zooms in", MK_CONTROL, -120, 12500, "SetRealScale(6250)"},
      {"ctrl zero delta zooms in", MK_CONTROL, 0, 12500, "SetRealScale(6250)"},
      {"closest stays and is asked", MK_CONTROL, -120, 1562, "SetRealScale(1562)"},
      {"widest stays and is asked", MK_CONTROL, 120, 6400000, "SetRealScale(6400000)"},
      {"1:781 backward stays", MK_CONTROL, -120, 781, "SetRealScale(781)"},
      {"off the table forward becomes 1:781", MK_CONTROL, 120, 12345, "SetRealScale(781)"},
      {"off the table backward stays", MK_CONTROL, -120, 12345, "SetRealScale(12345)"},
      {"no key", 0, 120, 12500, ""},
      {"ctrl and shift", MK_CONTROL | MK_SHIFT, 120, 12500, ""},
      {"ctrl with a button held", MK_CONTROL | MK_LBUTTON, 120, 12500, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.real_scale = c.scale;
    EXPECT_EQ(Send(WM_MOUSEWHEEL, Wheel(c.keys, c.delta), At({5, 5})), 0);
    const std::vector<std::string> expected =
        c.request.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.request};
    EXPECT_EQ(Requests(), expected);
  }
}

TEST_F(InputTest, ArrowKeysStepThirtyPixelsKeepingTheOtherCoordinate) {
  struct Case {
    UINT key;
    std::string request;
  };
  const Case cases[] = {{VK_UP, Position(0, 300)},
                        {VK_DOWN, Position(0, -300)},
                        {VK_LEFT, Position(-300, 0)},
                        {VK_RIGHT, Position(300, 0)},
                        {VK_HOME, ""}};
  for (const Case& c : cases) {
    Send(main_map_input::WM_MAP_ARROWKEY, c.key);
    const std::vector<std::string> expected =
        c.request.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.request};
    EXPECT_EQ(Requests(), expected) << c.key;
  }
}

// The hook sees each key as the thread's loop takes it: presses and repeats
// of arrow keys move the map while it is the active window, and every key
// still reaches the window that has the focus.
TEST_F(InputTest, TheHookMovesTheActiveMapOnArrowPressesAndPassesEveryKeyOn) {
  int keys_seen = 0;
  const HWND other =
      CreateWindowExW(0, u"MainMapInputTest", u"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
  // Focus also activates the host, which the hook requires; the visible popup just created may
  // have become active.
  SetFocus(host_.window);
  auto press = [&](UINT key, bool down) {
    user::InjectKey(key, down);
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) ++keys_seen;
      DispatchMessageW(&m);
    }
  };
  press(VK_LEFT, true);
  press(VK_LEFT, true);  // auto-repeat
  press(VK_LEFT, false);
  press('A', true);
  press('A', false);
  EXPECT_EQ(Requests(), (std::vector<std::string>{Position(-300, 0), Position(-300, 0)}));
  // Three messages for the left arrow and two for A; only the two arrow presses made requests.
  EXPECT_EQ(keys_seen, 5);

  SetActiveWindow(other);
  press(VK_DOWN, true);
  press(VK_DOWN, false);
  EXPECT_EQ(Requests(), std::vector<std::string>{});

  // Once the map is gone from the hook, its keys do nothing more.
  SetActiveWindow(host_.window);
  // The map is active again here, so the missing requests below come from detaching, not from
  // activation.
  input_.Detach();
  press(VK_UP, true);
  press(VK_UP, false);
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  DestroyWindow(other);
}

}  // namespace
}  // namespace main_map_input_test
