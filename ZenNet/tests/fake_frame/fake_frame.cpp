// A frame object for the main program's tests, registered under the frame's
// class identifier in a test's own registry. Like the frame, it owns the main
// map window (class "ZendraNet", made hidden), takes the messages the program
// offers it, and ends the message loop from Quit. It tells the test what
// happens, one line each, on the descriptor in $ZN_FAKE_FRAME_REPORT_FD:
//
//   created                      the object was made
//   loop                         the first message was offered to it
//   SetPosition(1, 2)            a command, as zn_fakes::FakeFrame records it
//   copydata <dwData> <visible> <bytes>   WM_COPYDATA reached the main map
//
// With $ZN_FAKE_FRAME_FAIL set, creation fails; WM_COPYDATA ends the program
// (through Quit) when $ZN_FAKE_FRAME_QUIT_ON_COPYDATA is set.
#include <zn_fakes/fake_frame.h>

#include <TarkelFrame/TarkelFrame.h>

#include <com/module.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

extern const char kRegistrationScript[];

namespace {

void Report(const std::string& line) {
  const char* fd = std::getenv("ZN_FAKE_FRAME_REPORT_FD");
  if (!fd) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(std::atoi(fd), text.data(), text.size());
}

class ProgramFakeFrame;

// What QueryInterface(IZELFrame) hands out: reports the first message.
class PreTranslator : public com::Object<automation::DualImpl<IZELFrame>> {
 public:
  HRESULT PreTranslateMessage(MSG* message, LONG* taken) override {
    static bool first = true;
    if (first) Report("loop");
    first = false;
    *taken = 0;
    return S_OK;
  }
};

class ProgramFakeFrame : public zn_fakes::FakeFrame {
 public:
  HRESULT FinalConstruct() {
    if (std::getenv("ZN_FAKE_FRAME_FAIL")) return E_FAIL;
    static const bool registered = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = MainMapProcedure;
      window_class.lpszClassName = u"ZendraNet";
      return RegisterClassExW(&window_class) != 0;
    }();
    if (!registered) return E_FAIL;
    main_map_ = CreateWindowExW(0, u"ZendraNet", u"ZendraNet", WS_OVERLAPPEDWINDOW, 40, 40, 320, 200, 0, 0, 0, this);
    if (!main_map_) return E_FAIL;
    PostMessageW(main_map_, WM_NULL, 0, 0);  // something for the loop to offer
    Report("created");
    return S_OK;
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IZELFrame) return com::Make<PreTranslator>().CopyTo(reinterpret_cast<IZELFrame**>(ppv));
    return FakeFrame::QueryInterface(riid, ppv);
  }

  HRESULT SetPosition(LONG longitude, LONG latitude) override {
    return Reported(FakeFrame::SetPosition(longitude, latitude));
  }
  HRESULT SetRealScale(LONG scale) override { return Reported(FakeFrame::SetRealScale(scale)); }
  HRESULT AddHistory(LONG longitude, LONG latitude, LONG scale, BSTR title) override {
    return Reported(FakeFrame::AddHistory(longitude, latitude, scale, title));
  }
  HRESULT Quit() override {
    FakeFrame::Quit();
    if (IsWindow(main_map_)) DestroyWindow(main_map_);
    PostQuitMessage(0);
    return S_OK;
  }

 private:
  // Reports the command just recorded (the first of what it broadcast).
  HRESULT Reported(HRESULT hr) {
    if (reported_ < calls().size()) Report(calls()[reported_]);
    reported_ = calls().size();
    return hr;
  }

  static LRESULT MainMapProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    if (message == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      Report("copydata " + std::to_string(data->dwData) + " " + std::to_string(IsWindowVisible(window)) + " " +
             std::string(static_cast<const char*>(data->lpData), data->cbData));
      auto* frame = reinterpret_cast<ProgramFakeFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (frame && std::getenv("ZN_FAKE_FRAME_QUIT_ON_COPYDATA")) frame->Quit();
      return TRUE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HWND main_map_ = 0;
  size_t reported_ = 0;
};

const com::ClassEntry kClasses[] = {com::ClassEntry::Of<ProgramFakeFrame>(CLSID_TarkelFrameObject)};

}  // namespace

ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
