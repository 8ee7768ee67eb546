// A visible top-level window of the test thread whose messages go to a
// handler the test gives (DefWindowProc for the rest).
#pragma once

#include <user/message_ids.h>
#include <user/window.h>

#include <functional>

namespace fenric_map_test {

class TestWindow {
 public:
  // Returns true when it handled the message, with the answer in `result`.
  using Handler = std::function<bool(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)>;

  explicit TestWindow(Handler handler = {}) : handler_(std::move(handler)) {
    static const ATOM atom = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = &TestWindow::Proc;
      window_class.lpszClassName = u"FenricMapCtrlTestWindow";
      return RegisterClassExW(&window_class);
    }();
    window_ = CreateWindowExW(0, MAKEINTATOM(atom), u"map", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, this);
  }
  ~TestWindow() { DestroyWindow(window_); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND get() const { return window_; }

 private:
  static LRESULT Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (self && self->handler_ && self->handler_(message, wparam, lparam, &result)) return result;
    return DefWindowProcW(window, message, wparam, lparam);
  }

  Handler handler_;
  HWND window_ = 0;
};

}  // namespace fenric_map_test
