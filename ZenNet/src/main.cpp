// The program the user starts, directly or by opening a map shortcut.
#include "program.h"
#include "startup_watch.h"
#include "termination.h"

#include <browser/engine_version.h>
#include <browser/web_browser.h>
#include <kernel/user_folders.h>
#include <rpc/activation.h>
#include <rpc/loader_rpc.h>
#include <rpc/window_call_queue.h>
#include <user/qt_presenter.h>

#include <memory>
#include <optional>

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  // The web engine's schemes must be known before the Qt application and any
  // window exist.
  browser::WebBrowser::PrepareProcess();
  zennet::HandleTerminationRequests();
  const std::unique_ptr<zennet::StartupWatch> startup_watch = zennet::StartupWatch::FromEnvironment(started);
  // The map windows reach the loader program, a local server, by class, and
  // talk to it through the loader's proxies.
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  // The loader's calls back into the main thread's objects (the cache
  // warnings, which show message boxes) run on the main thread.
  rpc::ServeCallsOnThisThread();
  std::error_code error;
  std::unique_ptr<user::QtPresenter> presenter;
  zennet::ProgramSetup setup;
  setup.arguments = {const_cast<const char* const*>(argv), static_cast<size_t>(argc)};
  setup.program = std::filesystem::read_symlink("/proc/self/exe", error);
  setup.data_folder = kernel::DataFolder();
  setup.startup_watch = startup_watch.get();
  // The function panes show their pages in the web engine.
  setup.browser_probe = []() -> std::optional<zennet::BrowserVersion> {
    const auto version = browser::InstalledEngineVersion();
    if (!version) return std::nullopt;
    return zennet::BrowserVersion{version->major, version->minor, version->build};
  };
  setup.start_display = [&] {
    if (!presenter) presenter = std::make_unique<user::QtPresenter>();
  };
  const int status = zennet::RunProgram(setup);
  presenter.reset();
  return status;
}
