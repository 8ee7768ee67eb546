// Every component the frame creates, faked and registered in this process
// under its class identifier, so that the frame (loaded from its library and
// created by class identifier) starts the application out of them. Each fake
// writes what happens to it into one journal:
//
//   "create <Part>", "release <Part>"            its creation and final release
//   "site <Part>", "unsite <Part>"                SetSite with the frame, with NULL
//   "<Part> <Notification>(args)"                 every broadcast it hears
//   "<Part> <method>(args)"                       the frame's calls on it
//   "message <text> | <caption> | <flags>"        the system message box
//
// A scenario says what the profiles and folders hold and which creations fail.
#pragma once

#include "listener_log.h"

#include <interfaces/command_hub.h>
#include <zn_fakes/interface_stubs.h>

#include <com/class_factory.h>
#include <com/site.h>
#include <user/message.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarkel_frame_test {

struct Scenario {
  // Creations that fail, by part name ("SkinManager"), with their result.
  std::map<std::string, HRESULT> failures;
  std::u16string settings_folder = u"/home/u/settings";
  std::u16string favorites_folder = u"/home/u/favorites";
  std::u16string skin_folder = u"/opt/zn/Skin";
  std::u16string skin = u"Standard";
  HRESULT skin_load = S_OK;
  std::u16string main_window_condition;
  std::u16string controler_window_condition;
  std::u16string key = u"K123", password = u"secret";
  LONG home_longitude = 0, home_latitude = 0, home_real_scale = 0;
  // Runs inside each notification a component hears, with its name and text.
  std::function<void(const std::string& part, const std::string& call)> on_notification;
};

// The journal and scenario of the running test.
Log& TheLog();
Scenario& TheScenario();

// The entries of the log that start with one of `prefixes`, in order.
std::vector<std::string> Only(std::initializer_list<const char*> prefixes);

// The window a windowed fake made for itself (0 before OnCreate of its own
// identifier).
HWND WindowOf(const std::string& part);

// Registers the fakes under the components' class identifiers (those named
// in `only`, or all) and hooks the system message box for the life of the
// object.
class FakeComponents {
 public:
  explicit FakeComponents(std::set<std::string> only = {});
  ~FakeComponents();
  FakeComponents(const FakeComponents&) = delete;
  FakeComponents& operator=(const FakeComponents&) = delete;

 private:
  std::vector<DWORD> cookies_;
};

}  // namespace tarkel_frame_test
