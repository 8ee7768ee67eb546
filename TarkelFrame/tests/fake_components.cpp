/*
 * Puts fakes behind the class identifiers the frame creates, so that a test can drive a whole
 * start-up and read it back as text. A creation request reaches a FakeFactory, which asks the
 * scenario whether to fail, logs the outcome and builds the object. The object then logs its site
 * changes, the notifications it hears and its final release into one process-wide log, while its
 * getters answer from the scenario at call time. The windowed fakes also share a map from part
 * name to window. FakeComponents resets log and scenario when constructed, so a test fills in the
 * scenario after that and before it creates the frame.
 */
#include "fake_components.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/guid.h>
#include <user/dialog.h>
#include <user/window.h>
#include <user/window_state.h>

namespace tarkel_frame_test {
namespace {

using zn_fakes::IMapFavoritesStub;
using zn_fakes::IMsgBoxStub;
using zn_fakes::ITarkelMapWindowStub;
using zn_fakes::ITarkelSkinStub;
using zn_fakes::IZORHomeProfileStub;
using zn_fakes::IZORKeyProfileStub;
using zn_fakes::IZORPrnProfileStub;
using zn_fakes::IZORUserFolderStub;
using zn_fakes::IZORUserProfileStub;

// Keyed by part name. An entry exists only from the part's own OnCreate until DestroyOwnWindow, so
// a missing key means the part has no window.
std::map<std::string, HWND>& Windows() {
  static std::map<std::string, HWND> windows;
  return windows;
}

std::string Utf8(std::u16string_view text) { return automation::Bstr(text).ToUtf8(); }

// Detach hands the string over to the caller, who has to free it, as COM expects of an out BSTR.
HRESULT Out(const std::u16string& text, BSTR* p) {
  *p = automation::Bstr(text).Detach();
  return S_OK;
}

HRESULT Out(LONG value, LONG* p) {
  *p = value;
  return S_OK;
}

// IObjectWithSite that logs its sites and, for a listener, advises it on the
// site's connection points while the site is set.
class SiteLog : public com::ObjectWithSiteImpl {
 protected:
  virtual Journal& journal() = 0;
  // The listener interfaces the component advises on the frame.
  std::vector<IID> listens;

  // The old site comes from site_held_, not from the first argument. Leaving it comes first,
  // because a cookie is only valid on the site that issued it; after SetSite with NULL the fake
  // holds neither a site nor a cookie.
  HRESULT OnSiteChanged(IUnknown*, IUnknown* current) override {
    for (auto& [iid, cookie] : advised_) UnadviseOn(site_held_.Get(), iid, cookie);
    advised_.clear();
    site_held_ = current;
    journal().log->push_back((current ? "site " : "unsite ") + journal().name);
    for (const IID& iid : listens) {
      if (current) advised_.emplace_back(iid, AdviseOn(current, iid, static_cast<IObjectWithSite*>(this)));
    }
    return S_OK;
  }

 private:
  // Keeps the site referenced for as long as its cookies are in use.
  com::ComPtr<IUnknown> site_held_;
  std::vector<std::pair<IID, DWORD>> advised_;
};

// A fake of one component: its interfaces, a logged site, its journal, and
// "release <name>" when it goes.
template <class... Interfaces>
class Fake : public com::Object<Interfaces..., SiteLog> {
 public:
  // The hook is set in the body because it captures this. It looks up on_notification at each
  // call, so a test can install or remove the handler after the fake exists; the check is needed
  // because calling an empty std::function throws.
  explicit Fake(std::string name) : journal_{std::move(name), &TheLog(), nullptr} {
    journal_.hook = [this](const std::string& call) {
      if (TheScenario().on_notification) TheScenario().on_notification(journal_.name, call);
    };
  }

 protected:
  // Runs after the derived destructor and before journal_ is destroyed, so the name is still there
  // to log and a Windowed fake has already given up its window.
  ~Fake() override { journal_.log->push_back("release " + journal_.name); }
  Journal& journal() override { return journal_; }
  const std::string& name() const { return journal_.name; }
  Journal journal_;
};

class WindowHandle : public automation::DualImpl<IWindowHandle> {
 public:
  // Answers S_OK with 0 while the part has no window, so a caller has to look at the handle and
  // not only at the result.
  HRESULT GetWindowHandle(LONG* phWnd) override {
    *phWnd = static_cast<LONG>(WindowOf(part_name()));
    return S_OK;
  }

 protected:
  virtual const std::string& part_name() const = 0;
};

// The controller, the map windows and the function window: each makes, shows
// and destroys its own window on the window commands of its identifier.
class Windowed : public Fake<ApplicationLog, WindowLog, WindowHandle, ITarkelMapWindowStub> {
 public:
  Windowed(std::string name, std::u16string id) : Fake(std::move(name)), id_(std::move(id)) {
    listens = {IApplicationListener::iid, IWindowListener::iid};
  }

  // Every identifier is logged, but only the fake's own makes a window, so one fake's entries tell
  // the story of all windows. The popup starts hidden, and its position and size give the
  // rectangle 10,10,310,210 that tests expect when no placement is stored.
  HRESULT OnCreate(BSTR id, UINT owner) override {
    WindowLog::OnCreate(id, owner);
    if (automation::BstrView(id) == id_)
      Windows()[name()] = CreateWindowExW(0, u"STATIC", id_.c_str(), WS_POPUP, 10, 10, 300, 200,
                                          static_cast<HWND>(owner), 0, 0, nullptr);
    return S_OK;
  }
  HRESULT OnShow(BSTR id) override {
    WindowLog::OnShow(id);
    if (automation::BstrView(id) == id_) ShowWindow(WindowOf(name()), SW_SHOW);
    return S_OK;
  }
  HRESULT OnDestroy(BSTR id) override {
    WindowLog::OnDestroy(id);
    if (automation::BstrView(id) == id_) DestroyOwnWindow();
    return S_OK;
  }
  HRESULT put_CacheSize(LONG size) override { return journal_.Note("put_CacheSize", size); }

 protected:
  // Covers a fake released without an OnDestroy for its identifier; after one, the map entry is
  // gone and this does nothing.
  ~Windowed() override { DestroyOwnWindow(); }
  const std::string& part_name() const override { return name(); }

 private:
  // Can be called repeatedly: the first call destroys the window and drops its entry, later ones
  // find none and return.
  void DestroyOwnWindow() {
    auto it = Windows().find(name());
    if (it == Windows().end()) return;
    DestroyWindow(it->second);
    Windows().erase(it);
  }
  std::u16string id_;
};

// History, login component and print object: they only listen.
class Listener : public Fake<ApplicationLog> {
 public:
  explicit Listener(std::string name) : Fake(std::move(name)) { listens = {IApplicationListener::iid}; }
};

class Favorites : public Fake<ApplicationLog, IMapFavoritesStub> {
 public:
  Favorites() : Fake("Favorites") { listens = {IApplicationListener::iid}; }
  HRESULT put_FullPath(BSTR path) override { return journal_.Note("put_FullPath", path); }
};

// The product information and the folders other than the user's.
class Plain : public Fake<> {
 public:
  using Fake::Fake;
};

class HelperObj : public Fake<IMsgBoxStub> {
 public:
  HelperObj() : Fake("HelperObj") {}
};

// Reads the scenario on each call, so a test can still change or empty a folder after the fakes
// are registered.
class UserFolder : public Fake<IZORUserFolderStub> {
 public:
  UserFolder() : Fake("UserFolder") {}
  HRESULT get_SettingsFolder(BSTR* p) override { return Out(TheScenario().settings_folder, p); }
  HRESULT get_FavoritesFolder(BSTR* p) override { return Out(TheScenario().favorites_folder, p); }
  HRESULT get_SkinFolder(BSTR* p) override { return Out(TheScenario().skin_folder, p); }
};

// The setters only log. A placement the frame saves is not returned by the getters, so a second
// start in the same test sees what the scenario says and not what the first one stored.
class UserProfile : public Fake<IZORUserProfileStub> {
 public:
  UserProfile() : Fake("UserProfile") {}
  HRESULT put_FilePath(BSTR path) override { return journal_.Note("put_FilePath", path); }
  HRESULT get_Skin(BSTR* p) override { return Out(TheScenario().skin, p); }
  HRESULT get_MainWindowCondition(BSTR* p) override { return Out(TheScenario().main_window_condition, p); }
  HRESULT get_ControlerWindowCondition(BSTR* p) override { return Out(TheScenario().controler_window_condition, p); }
  HRESULT put_MainWindowCondition(BSTR text) override { return journal_.Note("put_MainWindowCondition", text); }
  HRESULT put_ControlerWindowCondition(BSTR text) override {
    return journal_.Note("put_ControlerWindowCondition", text);
  }
};

class PrnProfile : public Fake<IZORPrnProfileStub> {
 public:
  PrnProfile() : Fake("PrnProfile") {}
  HRESULT put_FilePath(BSTR path) override { return journal_.Note("put_FilePath", path); }
};

class KeyProfile : public Fake<IZORKeyProfileStub> {
 public:
  KeyProfile() : Fake("KeyProfile") {}
  HRESULT put_FilePath(BSTR path) override { return journal_.Note("put_FilePath", path); }
  HRESULT get_Key(BSTR* p) override { return Out(TheScenario().key, p); }
  HRESULT get_Password(BSTR* p) override { return Out(TheScenario().password, p); }
};

class HomeProfile : public Fake<IZORHomeProfileStub> {
 public:
  HomeProfile() : Fake("HomeProfile") {}
  HRESULT put_FilePath(BSTR path) override { return journal_.Note("put_FilePath", path); }
  HRESULT get_Longitude(LONG* p) override { return Out(TheScenario().home_longitude, p); }
  HRESULT get_Latitude(LONG* p) override { return Out(TheScenario().home_latitude, p); }
  HRESULT get_RealScale(LONG* p) override { return Out(TheScenario().home_real_scale, p); }
};

class SkinManager : public Fake<ITarkelSkinStub> {
 public:
  SkinManager() : Fake("SkinManager") {}
  // Logged before the result is chosen, so a load that fails still shows which path was asked for.
  HRESULT Load(BSTR path) override {
    journal_.Note("Load", path);
    return TheScenario().skin_load;
  }
};

// Creates one fake per request, or fails as the scenario says.
class FakeFactory : public com::ClassFactoryBase {
 public:
  FakeFactory(std::string name, std::function<com::ComPtr<IUnknown>()> make)
      : name_(std::move(name)), make_(std::move(make)) {}
  // The scenario is consulted per request, so one registration can fail in one round of a test and
  // succeed in the next. A failure logs "fail <Part>" instead of "create <Part>" and leaves the
  // out pointer null.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    auto failure = TheScenario().failures.find(name_);
    if (failure != TheScenario().failures.end()) {
      TheLog().push_back("fail " + name_);
      return failure->second;
    }
    TheLog().push_back("create " + name_);
    // The temporary holds the new object until QueryInterface has taken the caller's reference. If
    // the interface is refused, the object goes at once and logs its release.
    return make_()->QueryInterface(riid, ppv);
  }

 private:
  std::string name_;
  std::function<com::ComPtr<IUnknown>()> make_;
};

// Builds nothing yet. The arguments are captured by value, so the returned function can be called
// for any number of instances.
template <class T, class... Args>
std::function<com::ComPtr<IUnknown>()> Maker(Args... args) {
  return [=] { return com::ComPtr<IUnknown>(com::Make<T>(args...)->GetUnknown()); };
}

// The name selects the row in `only`, keys the scenario's failures and appears in "create <Part>".
// It has to equal the name the fake passes to Fake, or its creation and release entries would no
// longer match.
struct Registration {
  const char* clsid;
  const char* name;
  std::function<com::ComPtr<IUnknown>()> make;
};

}  // namespace

// Each journal keeps a pointer to this object, so it is cleared in place between tests and not
// replaced.
Log& TheLog() {
  static Log log;
  return log;
}

Scenario& TheScenario() {
  static Scenario scenario;
  return scenario;
}

// Matches at the start only, so "site " does not pick up "unsite Print". The result follows the
// log's order, not that of the prefixes.
std::vector<std::string> Only(std::initializer_list<const char*> prefixes) {
  std::vector<std::string> kept;
  for (const std::string& entry : TheLog()) {
    for (const char* prefix : prefixes) {
      if (entry.starts_with(prefix)) {
        kept.push_back(entry);
        // Keeps an entry once even when several prefixes match it.
        break;
      }
    }
  }
  return kept;
}

// Uses find because operator[] would insert an entry for a part that has no window.
HWND WindowOf(const std::string& part) {
  auto it = Windows().find(part);
  return it == Windows().end() ? 0 : it->second;
}

FakeComponents::FakeComponents(std::set<std::string> only) {
  TheLog().clear();
  TheScenario() = Scenario();
  const Registration registrations[] = {
      {"{E5F87846-BCB7-4AC2-BFD3-A5706FB1FA44}", "Controler", Maker<Windowed>("Controler", u"TarkelControler")},
      {"{C9880C41-98F8-11D4-9A1C-00105A6B6736}", "MainMap", Maker<Windowed>("MainMap", u"TarkelMainMap")},
      {"{9E20CE2A-A9F3-4A5D-B4D3-55F0D1658D47}", "SubMap", Maker<Windowed>("SubMap", u"TarkelSubMap")},
      {"{5734B4B1-4003-43C1-97F9-E2038C7DC489}", "Function", Maker<Windowed>("Function", u"TarkelFunction")},
      {"{25D1C2AF-BAF5-4823-A961-66497F32504E}", "Print", Maker<Listener>("Print")},
      {"{D217C3C9-8D76-42EF-A1D5-37FC7347DBDC}", "ProductInfo", Maker<Plain>("ProductInfo")},
      {"{98042CD6-1CD1-46D0-9C16-F4381EA94412}", "ProductFolder", Maker<Plain>("ProductFolder")},
      {"{11909780-22AA-41C2-BC07-BB4F008CE87D}", "SharedFolder", Maker<Plain>("SharedFolder")},
      {"{D5E4A439-ABAA-4919-B627-67664125B6DD}", "UserFolder", Maker<UserFolder>()},
      {"{2542774C-B2C5-4D5D-9ADF-631BC48F300F}", "SpecialFolder", Maker<Plain>("SpecialFolder")},
      {"{E9CE56DB-2569-4FC5-85A5-AAE81E393060}", "UserProfile", Maker<UserProfile>()},
      {"{15C8B07F-6695-47C4-90E3-CA775FF5C6AB}", "PrnProfile", Maker<PrnProfile>()},
      {"{16EBE85C-0F81-4070-9E38-D10B27216A81}", "KeyProfile", Maker<KeyProfile>()},
      {"{64727C20-3860-4F41-A649-DCB5DCD083CA}", "HomeProfile", Maker<HomeProfile>()},
      {"{C6991041-A44D-497C-B7E8-27CA83AE7D1B}", "Favorites", Maker<Favorites>()},
      {"{C0A9FF70-917F-4B62-B439-7353F3725A4A}", "History", Maker<Listener>("History")},
      {"{BC35C5AC-C401-448B-983D-02DA34AA5FCF}", "SkinManager", Maker<SkinManager>()},
      {"{B5CD40B4-BD80-4A31-8177-D2E92D9FCCCF}", "Rivurudev", Maker<Listener>("Rivurudev")},
      {"{9A7FC3BC-07CE-484E-8420-72D01FA85A20}", "HelperObj", Maker<HelperObj>()},
  };
  // The order of the table has no effect on the tests, since the frame decides what it creates
  // when. An empty `only` registers every row; a class left out is not registered here and has to
  // be found by other means.
  for (const Registration& r : registrations) {
    if (!only.empty() && !only.contains(r.name)) continue;
    auto factory = com::Make<FakeFactory>(r.name, r.make);
    DWORD cookie = 0;
    // The class table takes its own reference to the factory, which therefore outlives this local
    // pointer. Multiple use lets one factory serve every start within a test.
    CoRegisterClassObject(com::ParseGuid(std::string_view(r.clsid)).value(), factory.Get(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
    cookies_.push_back(cookie);
  }
  // Answers OK at once, so no test waits for a user. A box without an owner gives "message text |
  // caption | 16"; one with an owner ends in " | owned".
  user::SetMessageBoxHookForTesting([](HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
    TheLog().push_back("message " + Utf8(text) + " | " + Utf8(caption) + " | " + std::to_string(type) +
                       (owner ? " | owned" : ""));
    return 1;  // OK
  });
}

// Stops further creations through these factories but leaves log and scenario as they are; the
// next FakeComponents resets them.
FakeComponents::~FakeComponents() {
  user::SetMessageBoxHookForTesting(nullptr);
  for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
}

}  // namespace tarkel_frame_test
