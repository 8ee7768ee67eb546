/*
 * Builds one popup menu, brings its states up to date before it is shown, and turns a choice into
 * a call to the frame. Prepare must run before Track, which shows the menu with whatever states it
 * has. Track only posts the chosen command to the owner window; the window's message handling then
 * recognises it with IsMenuCommand and passes it to RunMenuCommand.
 */
#include "context_menu.h"

#include <com/ptr.h>
#include <interfaces/places.h>
#include <map_window/scale_table.h>
#include <user/queue.h>

namespace main_map_input {
namespace {

// Scale index i has the command kFirstScaleCommand + i - 1.
constexpr UINT kScaleCommandBase = kFirstScaleCommand - 1;

struct Item {
  UINT command;
  const char16_t* text;  // null: a separator
};

// The order here is the order on screen. The identifiers must agree with the constants in the
// header, because scale items are enabled, marked and carried out by arithmetic on them; 0x40F and
// 0x412 belong to the separators and run nothing.
constexpr Item kItems[] = {
    {0x40E, u"1/6,400,000"},
    {0x40D, u"1/3,200,000"},
    {0x40C, u"1/1,600,000"},
    {0x40B, u"1/800,000"},
    {0x40A, u"1/400,000"},
    {0x409, u"1/200,000"},
    {0x408, u"1/100,000"},
    {0x407, u"1/50,000"},
    {0x406, u"1/25,000"},
    {0x405, u"1/12,500"},
    {0x404, u"1/6,250"},
    {0x403, u"1/3,125"},
    {0x402, u"1/1,562"},
    {0x40F, nullptr},
    {kBackCommand, u"前の履歴へ戻る"},
    {kForwardCommand, u"次の履歴へ進む"},
    {0x412, nullptr},
    {kPrintCommand, u"印刷"},
};

void Enable(HMENU menu, UINT command, bool enabled) {
  EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void PrepareHistory(HMENU menu, IApplicationCommand* commands) {
  com::ComPtr<IUnknown> found;
  if (FAILED(commands->get_History(found.GetAddressOf())) || !found) return;
  com::ComPtr<IMapHistory> history;
  if (FAILED(found->QueryInterface(IID_IMapHistory, reinterpret_cast<void**>(history.GetAddressOf())))) return;
  // The false start values grey an item whose call fails without writing an answer.
  VARIANT_BOOL can_back = VARIANT_FALSE;
  VARIANT_BOOL can_forward = VARIANT_FALSE;
  history->CanBack(&can_back);
  history->CanForward(&can_forward);
  Enable(menu, kBackCommand, can_back == VARIANT_TRUE);
  Enable(menu, kForwardCommand, can_forward == VARIANT_TRUE);
}

}  // namespace

bool IsMenuCommand(UINT message) {
  return (message >= kFirstScaleCommand && message <= kLastScaleCommand) || message == kBackCommand ||
         message == kForwardCommand || message == kPrintCommand;
}

void RunMenuCommand(IApplicationCommand* commands, UINT command) {
  if (!commands) return;
  // Command 0x405 gives index 0x405 - 0x401 = 4, the 1/12,500 item.
  if (command >= kFirstScaleCommand && command <= kLastScaleCommand)
    commands->SetRealScale(map_window::IndexToRealScale(static_cast<int>(command - kScaleCommandBase)));
  else if (command == kBackCommand)
    commands->BackHistory();
  else if (command == kForwardCommand)
    commands->ForwardHistory();
  else if (command == kPrintCommand)
    commands->ShowPrintDialog(VARIANT_TRUE);
}

ContextMenu::ContextMenu() : menu_(CreatePopupMenu()) {
  UINT position = 0;
  for (const Item& item : kItems) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | (item.text ? MIIM_STRING : 0);
    info.fType = item.text ? MFT_STRING : MFT_SEPARATOR;
    info.fState = MFS_ENABLED;
    info.wID = item.command;
    info.dwTypeData = const_cast<char16_t*>(item.text);
    InsertMenuItemW(menu_, position++, TRUE, &info);
  }
}

ContextMenu::~ContextMenu() { DestroyMenu(menu_); }

void ContextMenu::Prepare(DWORD scale_mask, IApplicationCommand* commands, LONG real_scale) {
  // Bit 0 is not used: 0x402 tests bit 1 and 0x40E tests bit 13.
  for (UINT command = kFirstScaleCommand; command <= kLastScaleCommand; ++command)
    Enable(menu_, command, scale_mask & (DWORD{1} << (command - kScaleCommandBase)));
  if (commands) {
    PrepareHistory(menu_, commands);
    VARIANT_BOOL printing = VARIANT_FALSE;
    commands->get_PrintingMode(&printing);
    Enable(menu_, kPrintCommand, printing != VARIANT_TRUE);
  }
  const int index = map_window::RealScaleToIndex(real_scale);
  if (index >= 1)
    CheckMenuRadioItem(menu_, kLastScaleCommand, kFirstScaleCommand, kScaleCommandBase + index, MF_BYCOMMAND);
}

void ContextMenu::Track(HWND owner, POINT screen) const {
  // TPM_RETURNCMD makes the call return the identifier, or 0 when nothing was chosen. Posting it
  // instead of acting here lets the caller finish with the menu before the command runs.
  const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu_, TPM_RETURNCMD, screen.x, screen.y, owner, nullptr));
  if (chosen) PostMessageW(owner, chosen, chosen, 0);
}

}  // namespace main_map_input
