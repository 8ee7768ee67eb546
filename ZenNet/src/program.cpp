#include "program.h"

#include "exit_status.h"
#include "registration.h"

#include <TarkelFrame/TarkelFrame.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/command_line.h>
#include <instance/copy_data_listener.h>
#include <instance/instance_lock.h>
#include <instance/peer_window.h>
#include <interfaces/command_hub.h>
#include <kernel/error.h>
#include <kernel/thread.h>
#include <map_shortcut/map_shortcut.h>
#include <user/dialog.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include <array>
#include <memory>

namespace zennet {
namespace {

// The command line after the program's name, as one text.
std::string CommandText(std::span<const char* const> arguments) {
  return com::JoinCommandLine(arguments.empty() ? arguments : arguments.subspan(1));
}

// Hands `text` to the running instance's main map window and waits until
// the window has taken it.
int HandOver(const std::string& text) {
  instance::EnablePeerWindows();
  const HWND window = FindWindowW(kMainWindowClass, nullptr);
  if (!window) return kExitSuccess;
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  COPYDATASTRUCT data{0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  SetLastError(ERROR_SUCCESS);
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  // A window gone meanwhile counts as no window at all.
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS || error == static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE) ? kExitSuccess
                                                                                            : kExitHandOverFailed;
}

// Centres the map on the shortcut the command line names and adds it to the
// history; nothing happens when it cannot be read.
void OpenShortcut(IApplicationCommand* commands, const std::string& command_text) {
  if (!commands || command_text.empty()) return;
  const auto place = map_shortcut::ReadCommandLinePath(command_text);
  if (!place) return;
  commands->SetPosition(place->longitude, place->latitude);
  commands->SetRealScale(place->real_scale);
  commands->AddHistory(place->longitude, place->latitude, place->real_scale, automation::Bstr(u"").Get());
}

// Offers every message to the frame first; what it does not take is
// translated and dispatched. Ends on WM_QUIT, which the frame's Quit posts.
void RunMessageLoop(IUnknown* frame) {
  MSG message;
  while (GetMessageW(&message, 0, 0, 0) > 0) {
    com::ComPtr<IZELFrame> pre_translator;
    LONG taken = 0;
    if (FAILED(frame->QueryInterface(IID_IZELFrame, reinterpret_cast<void**>(pre_translator.GetAddressOf()))) ||
        !pre_translator || FAILED(pre_translator->PreTranslateMessage(&message, &taken)))
      taken = 0;
    if (taken) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int RegisterOnly(const ProgramSetup& setup, Registration what) {
  return SUCCEEDED(Register(what, setup.program, setup.data_folder)) ? kExitSuccess : kExitRegistrationFailed;
}

// The first instance, with the component runtime started on this thread.
int RunFirstInstance(const ProgramSetup& setup, const std::string& command_text) {
  switch (com::FindRegistrationSwitch(com::JoinCommandLine(setup.arguments))) {
    case com::RegistrationSwitch::kRegister: return RegisterOnly(setup, Registration::kRegister);
    case com::RegistrationSwitch::kUnregister: return RegisterOnly(setup, Registration::kUnregister);
    case com::RegistrationSwitch::kNone: break;
  }
  // The file types follow the program wherever it was started from.
  const int status = RegisterOnly(setup, Registration::kRefresh);

  if (setup.start_display) setup.start_display();
  if (setup.startup_watch) setup.startup_watch->CreatingFrame();
  com::ComPtr<IUnknown> frame;
  if (FAILED(CoCreateInstance(CLSID_TarkelFrameObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(frame.GetAddressOf()))) ||
      !frame)
    return kExitFrameFailed;
  if (setup.startup_watch) setup.startup_watch->FrameCreated(frame.Get());
  com::ComPtr<IApplicationCommand> commands;
  frame->QueryInterface(IID_IApplicationCommand, reinterpret_cast<void**>(commands.GetAddressOf()));
  OpenShortcut(commands.Get(), command_text);
  {
    // Later starts are taken only from here on, so their commands never
    // reach a frame still being built.
    std::unique_ptr<instance::CopyDataListener> listener;
    if (const HWND main_window = FindWindowW(kMainWindowClass, nullptr))
      listener = instance::CopyDataListener::Start(main_window);
    RunMessageLoop(frame.Get());
  }
  if (setup.startup_watch) setup.startup_watch->Stop();
  Sleep(static_cast<DWORD>(setup.shutdown_wait.count()));
  commands.Reset();
  frame.Reset();
  return status;
}

}  // namespace

std::string BuildInstanceMutexName() {
  constexpr std::array<const char*, 4> kParts = {"Velmora Corporation", "ZendraNet", "1.0", "ZendraNet"};
  std::string name;
  for (const char* part : kParts) name += (name.empty() ? "" : ":") + std::string(part);
  return name;
}

int RunProgram(const ProgramSetup& setup) {
  if (setup.browser_probe && !BrowserVersionSupported(setup.browser_probe())) {
    if (setup.start_display) setup.start_display();
    MessageBoxW(0, kBrowserUnsupportedText, kProgramCaption, MB_OK);
    return kExitBrowserUnsupported;
  }
  const std::string command_text = CommandText(setup.arguments);
  // Held until the program ends; a second start finds it taken.
  const auto lock = instance::InstanceLock::Acquire(BuildInstanceMutexName());
  if (!lock) return HandOver(command_text);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return kExitComFailed;
  const int status = RunFirstInstance(setup, command_text);
  CoUninitialize();
  return status;
}

}  // namespace zennet
