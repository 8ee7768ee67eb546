/*
 * Builds one tooltip window for a dialog from a fixed table of control ids and texts, which also
 * answers the text lookup. The window handle is the only state. Create drops an earlier window
 * first, so it can be called again.
 */
#include "controler_tooltip.h"

#include <user/geometry.h>
#include <user/queue.h>
#include <user/tooltip.h>
#include <user/window.h>

#include <utility>

namespace tarkel_controler {
namespace {

constexpr std::pair<int, const char16_t*> kTexts[] = {
    {223, u"サーバーに接続します"},
    {231, u"サーバーへの接続を解除します"},
    {201, u"左上に移動します"},
    {202, u"上に移動します"},
    {203, u"右上に移動します"},
    {209, u"左に移動します"},
    {210, u"ホームへ移動します"},
    {211, u"右に移動します"},
    {212, u"左下に移動します"},
    {213, u"下に移動します"},
    {214, u"右下に移動します"},
    {206, u"地図の縮尺を広域にします"},
    {207, u"地図の縮尺を変更します"},
    {215, u"地図の縮尺を詳細にします"},
    {224, u"サブマップを表示します"},
    {225, u"表示している地図を印刷します"},
    {226, u"場所や施設を探します"},
    {227, u"場所を登録します"},
    {228, u"地図の表示方法を変更します"},
    {229, u"各種設定を変更します"},
    {222, u"アプリケーションを終了します"},
};

}  // namespace

const char16_t* ToolTipText(int id) {
  for (const auto& [control, text] : kTexts)
    if (control == id) return text;
  return nullptr;
}

bool ControlerToolTip::Create(HWND dialog) {
  Destroy();
  window_ = CreateWindowExW(0, TOOLTIPS_CLASS, u"", TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, 0, 0, nullptr);
  if (!window_) return false;
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  for (const auto& [id, text] : kTexts) {
    const HWND control = GetDlgItem(dialog, id);
    // A control missing from the dialog is skipped; the rest still get their tools.
    if (!control) continue;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the control's window handle instead of a number; TTF_SUBCLASS spares
    // the dialog from relaying mouse messages.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = static_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char16_t*>(text);
    SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return true;
}

void ControlerToolTip::Destroy() {
  // The handle is cleared before the window goes, so a second call, such as the destructor's after
  // WM_DESTROY, does nothing.
  if (window_) DestroyWindow(std::exchange(window_, 0));
}

}  // namespace tarkel_controler
