/*
 * Tests the context menu first on its own, by preparing it with chosen masks, scales and history
 * answers and reading back the item states, then through the window, where mouse messages,
 * injected keys and command messages must end as requests on the fake frame. Requests empties the
 * frame's record, so each check sees what came since the last one. System commands and the
 * window's size limits are covered at the end.
 */
#include "input_fixture.h"

#include "context_menu.h"

#include <automation/dispatch.h>
#include <interfaces/places.h>

namespace main_map_input_test {
namespace {

using main_map_input::ContextMenu;

// A history that answers CanBack and CanForward as told.
class FakeHistory : public com::Object<automation::DualImpl<IMapHistory>> {
 public:
  // Tests change these two between calls of Prepare, which has to ask again each time.
  bool back = false;
  bool forward = false;
  HRESULT CanBack(VARIANT_BOOL* can) override { return Answer(back, can); }
  HRESULT CanForward(VARIANT_BOOL* can) override { return Answer(forward, can); }
  // The menu's state needs just the two questions above, so the rest of the interface is refused.
  HRESULT GoBack(IPositionItem**) override { return E_NOTIMPL; }
  HRESULT GoForward(IPositionItem**) override { return E_NOTIMPL; }
  HRESULT GetCurrent(IPositionItem**) override { return E_NOTIMPL; }
  HRESULT GetAt(LONG, IPositionItem**) override { return E_NOTIMPL; }
  HRESULT GetPositions(IPositionCollection**) override { return E_NOTIMPL; }
  HRESULT AddHistory(LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT BackHistory() override { return E_NOTIMPL; }
  HRESULT ForwardHistory() override { return E_NOTIMPL; }

 private:
  static HRESULT Answer(bool value, VARIANT_BOOL* can) {
    *can = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

// The enabled commands of the menu, top to bottom, separators aside.
std::vector<UINT> Enabled(const ContextMenu& menu) {
  std::vector<UINT> enabled;
  for (int i = 0; i < GetMenuItemCount(menu.handle()); ++i) {
    // Items are addressed by position because the walk must also pass the separators, which are
    // then filtered by their state.
    const UINT state = GetMenuState(menu.handle(), i, MF_BYPOSITION);
    if (!(state & (MF_SEPARATOR | MF_GRAYED))) enabled.push_back(GetMenuItemID(menu.handle(), i));
  }
  return enabled;
}

UINT Checked(const ContextMenu& menu) {
  for (int i = 0; i < GetMenuItemCount(menu.handle()); ++i)
    if (GetMenuState(menu.handle(), i, MF_BYPOSITION) & MF_CHECKED) return GetMenuItemID(menu.handle(), i);
  // 0 stands for no mark; with several marks the topmost would be returned.
  return 0;
}

TEST_F(InputTest, MenuEnablesScalesByMaskHistoryByItsAnswersAndPrintUnlessPrinting) {
  ContextMenu menu;
  // 13 scales, back, forward, print and 2 separators make 18.
  ASSERT_EQ(GetMenuItemCount(menu.handle()), 18);
  const com::ComPtr<FakeHistory> history = com::Make<FakeHistory>();
  history->back = true;

  // Without a history object back and forward keep their last state.
  menu.Prepare(0x0006, frame_.Get(), 12500);
  // Bit n of the mask belongs to item 0x401 + n, so 0x0006, bits 1 and 2, enables 0x402 and 0x403.
  // The wider scale stands higher in the menu and comes first.
  EXPECT_EQ(Enabled(menu), (std::vector<UINT>{0x403, 0x402, 0x410, 0x411, 0x413}));

  frame_->SetComponent(zn_fakes::FakeFrame::Component::History, history.Get());
  frame_->put_PrintingMode(VARIANT_TRUE);
  menu.Prepare(0x2001 | 0x0400, frame_.Get(), 12500);  // bit 0 (1:781) has no item
  // Bits 13 and 10 give 0x40E and 0x40B. The history allows back (0x410) but not forward (0x411),
  // and printing mode greys print (0x413).
  EXPECT_EQ(Enabled(menu), (std::vector<UINT>{0x40E, 0x40B, 0x410}));

  frame_->put_PrintingMode(VARIANT_FALSE);
  history->back = false;
  history->forward = true;
  menu.Prepare(0x3FFF, frame_.Get(), 12500);
  std::vector<UINT> all;
  // Counts down because the list is compared top to bottom, widest scale first; 0x410 is absent
  // since back is now false.
  for (UINT id = 0x40E; id >= 0x402; --id) all.push_back(id);
  all.insert(all.end(), {0x411, 0x413});
  EXPECT_EQ(Enabled(menu), all);
}

TEST_F(InputTest, MenuMarksTheCurrentScaleAndKeepsTheMarkForScalesWithoutAnItem) {
  ContextMenu menu;
  struct Case {
    LONG scale;
    UINT checked;
  };
  // The order matters, as one menu serves all cases: 781 has no item and keeps the mark 25000 left
  // on 0x406, and 12345 keeps the one 6400000 left on 0x40E.
  const Case cases[] = {{25000, 0x406}, {781, 0x406}, {6400000, 0x40E}, {12345, 0x40E}, {1562, 0x402}};
  for (const Case& c : cases) {
    menu.Prepare(0x3FFF, frame_.Get(), c.scale);
    EXPECT_EQ(Checked(menu), c.checked) << c.scale;
  }
}

// A right drag moves the map, then the menu opens at the release; the item
// chosen comes back to the window as its message and runs its command.
TEST_F(InputTest, RightDragMovesThenTheChosenMenuItemRunsAsItsMessage) {
  Send(WM_RBUTTONDOWN, MK_RBUTTON, At({320, 240}));
  // Dragging 10 pixels down at 10 units a pixel brings the centre 100 units north, as latitude
  // grows upward.
  Send(WM_MOUSEMOVE, MK_RBUTTON, At({320, 250}));
  // Queued before the release because the menu runs its own message loop inside that Send; keys
  // injected afterwards would come too late. Two downs reach the second item, 3200000.
  During([] {
    for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN}) user::InjectKey(key, true);
  });
  Send(WM_RBUTTONUP, 0, At({320, 250}));
  Drain();
  EXPECT_EQ(Requests(), (std::vector<std::string>{Position(0, 100), "SetRealScale(3200000)"}));
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(host_.clicks, std::vector<std::string>{}) << "a drag is no click";
}

// A right click without movement is reported as a click before the menu
// opens.
TEST_F(InputTest, RightClickIsReportedAndOpensTheMenu) {
  Send(WM_RBUTTONDOWN, MK_RBUTTON, At({300, 200}));
  During([this] {
    EXPECT_EQ(host_.clicks, std::vector<std::string>{"right 300,200"});
    // Escape ends the menu's loop, without which the Send below would not return.
    user::InjectKey(VK_ESCAPE, true);
  });
  Send(WM_RBUTTONUP, 0, At({300, 200}));
  Drain();
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

TEST_F(InputTest, MenuCommandsReachTheFrame) {
  struct Case {
    UINT message;
    std::string request;
  };
  const Case cases[] = {{0x402, "SetRealScale(1562)"}, {0x405, "SetRealScale(12500)"}, {0x40E, "SetRealScale(6400000)"},
                        {0x410, "BackHistory()"},      {0x411, "ForwardHistory()"},    {0x413, "ShowPrintDialog(-1)"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.message, c.message), 0);
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty()) << c.message;
    EXPECT_EQ(requests.front(), c.request);
  }
  // Calling HandleMessage directly shows that there is no answer at all, which a result of 0
  // through the window could not tell apart.
  EXPECT_FALSE(input_.HandleMessage(0x40F, 0x40F, 0));  // a separator's id
  EXPECT_FALSE(input_.HandleMessage(0x412, 0x412, 0));
}

TEST_F(InputTest, SystemCommandsGoToTheFrameAndCloseComesBackAsWmClose) {
  struct Case {
    WPARAM command;
    std::string request;
  };
  // The system uses the low four bits of the command itself, so SC_MAXIMIZE with 2 added must
  // still count as SC_MAXIMIZE.
  const Case cases[] = {{SC_MINIMIZE, "Minimize()"}, {SC_MAXIMIZE | 2, "Maximize()"}, {SC_RESTORE, "Restore()"}};
  for (const Case& c : cases) {
    EXPECT_EQ(input_.HandleMessage(WM_SYSCOMMAND, c.command, 0), LRESULT{0});
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty()) << c.command;
    EXPECT_EQ(requests.front(), c.request);
  }
  EXPECT_EQ(input_.HandleMessage(WM_SYSCOMMAND, SC_CLOSE, 0), LRESULT{0});
  MSG posted{};
  // Taking WM_CLOSE out of the queue proves it was posted and keeps it from reaching the window
  // later.
  EXPECT_TRUE(PeekMessageW(&posted, host_.window, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_FALSE(input_.HandleMessage(WM_SYSCOMMAND, SC_MOVE, 0));
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

TEST_F(InputTest, SizeLimitsFollowTheWorkArea) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // Starts zeroed, so a limit that nobody fills in fails the comparisons below.
  MINMAXINFO info{};
  Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, work.right);
  EXPECT_EQ(info.ptMaxSize.y, work.bottom);
  EXPECT_EQ(info.ptMaxTrackSize.x, work.right);
  EXPECT_EQ(info.ptMaxTrackSize.y, work.bottom);
  EXPECT_EQ(info.ptMinTrackSize.x, 400);
  EXPECT_EQ(info.ptMinTrackSize.y, 400);
}

}  // namespace
}  // namespace main_map_input_test
