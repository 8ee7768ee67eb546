// Test windows that record the messages they receive.
#pragma once

#include <gdi/gdi.h>
#include <user/user.h>

#include <algorithm>
#include <cstdint>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace user_test {

// The colour of a pixel of a top-level window's surface as 0x00RRGGBB.
inline uint32_t SurfacePixel(HWND top, int x, int y) {
  DIBSECTION section{};
  GetObject(user::GetWindowSurface(top), sizeof section, &section);
  const auto* row = static_cast<const uint8_t*>(section.dsBm.bmBits) +
                    static_cast<size_t>(section.dsBm.bmHeight - 1 - y) * section.dsBm.bmWidthBytes;
  const uint8_t* p = row + x * 4;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

// Takes, translates and dispatches everything the queue holds now; the
// messages taken, paint aside. `on_taken` sees each message before dispatch.
inline std::vector<MSG> Drain(const std::function<void(const MSG&)>& on_taken = {}) {
  std::vector<MSG> taken;
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    if (on_taken) on_taken(m);
    if (m.message != WM_PAINT) taken.push_back(m);
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return taken;
}

struct Received {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam = 0;
  bool operator==(const Received& other) const {
    return window == other.window && message == other.message && wparam == other.wparam;
  }
};

// A class whose procedure records every message and then runs the test's
// handler for it, if any, else the default procedure. Handlers and the log
// are shared by the test's threads.
class RecordingClass {
 public:
  using Handler = std::function<LRESULT(HWND, WPARAM, LPARAM)>;

  explicit RecordingClass(const char16_t* name = u"RecordingClass", UINT style = 0) : name_(name) {
    Instances()[name_] = this;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.style = style;
    info.lpfnWndProc = &Procedure;
    info.cbWndExtra = 16;
    info.lpszClassName = name_.c_str();
    atom_ = RegisterClassExW(&info);
  }
  ~RecordingClass() {
    UnregisterClassW(name_.c_str(), 0);
    std::erase_if(Instances(), [this](const auto& entry) { return entry.second == this; });
  }

  const char16_t* name() const { return name_.c_str(); }
  // Records windows of a superclass whose procedure passes messages on here.
  void AlsoRecord(const char16_t* superclass) { Instances()[superclass] = this; }
  ATOM atom() const { return atom_; }

  void On(UINT message, Handler handler) {
    std::lock_guard guard(lock_);
    handlers_[message] = std::move(handler);
  }
  std::vector<Received> Log() {
    std::lock_guard guard(lock_);
    return log_;
  }
  // The messages logged for `window`, in order, among `wanted` (all when empty).
  std::vector<UINT> MessagesOf(HWND window, std::vector<UINT> wanted = {}) {
    std::vector<UINT> found;
    for (const Received& r : Log())
      if (r.window == window && (wanted.empty() || std::find(wanted.begin(), wanted.end(), r.message) != wanted.end()))
        found.push_back(r.message);
    return found;
  }
  void ClearLog() {
    std::lock_guard guard(lock_);
    log_.clear();
  }

  HWND Create(DWORD style = WS_POPUP, HWND parent = 0, int id = 0, RECT rect = {0, 0, 100, 80}) {
    return CreateWindowExW(0, name_.c_str(), u"", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, static_cast<HMENU>(id), 0, nullptr);
  }

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    char16_t name[64];
    GetClassNameW(window, name, 64);
    RecordingClass* self = Instances().at(name);
    Handler handler;
    {
      std::lock_guard guard(self->lock_);
      self->log_.push_back({window, message, wparam, lparam});
      auto it = self->handlers_.find(message);
      if (it != self->handlers_.end()) handler = it->second;
    }
    return handler ? handler(window, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
  }

  static std::map<std::u16string, RecordingClass*>& Instances() {
    static std::map<std::u16string, RecordingClass*> instances;
    return instances;
  }
  std::u16string name_;
  ATOM atom_ = 0;
  std::mutex lock_;
  std::map<UINT, Handler> handlers_;
  std::vector<Received> log_;
};

}  // namespace user_test
