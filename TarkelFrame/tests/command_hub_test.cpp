// The command hub: identity, the broadcasts and their re-entrancy, the
// position clamp, the newest-scale rule, the login's credential gate, the
// flags, the getters and key routing.
#include "command_hub.h"
#include "listener_log.h"

#include <interfaces/input_object.h>
#include <interfaces/profiles.h>

#include <automation/bstr.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/window.h>
#include <zn_testing/script_call.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tarkel_frame::Part;
using tarkel_frame::WindowKey;
using tarkel_frame_test::AdviseOn;
using tarkel_frame_test::ListenerLog;
using tarkel_frame_test::Log;
using tarkel_frame_test::UnadviseOn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens the hub's protected slots to the tests, so that a test decides which components exist.
// Quit is overridden because the hub leaves it to the derived class, and it does nothing here.
class TestHub : public tarkel_frame::CommandHub {
 public:
  HRESULT Quit() override { return S_OK; }
  void Give(Part which, IUnknown* component) { part_slot(which) = component; }
  void GiveWindow(WindowKey key, IWindowHandle* handle) { window_slot(key) = handle; }
  IUnknown* Site() { return site(); }
};

// A key profile with fixed texts for the login tests. The two getters are what the hub's check
// needs; the setters and the file path answer E_NOTIMPL.
class KeyProfile : public com::Object<automation::DualImpl<IZORKeyProfile>> {
 public:
  KeyProfile(std::u16string key, std::u16string password) : key_(std::move(key)), password_(std::move(password)) {}
  HRESULT get_Key(BSTR* p) override { return Out(key_, p); }
  HRESULT put_Key(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Password(BSTR* p) override { return Out(password_, p); }
  HRESULT put_Password(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FilePath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FilePath(BSTR) override { return E_NOTIMPL; }

 private:
  // Hands out a fresh string on each call, which the caller then owns and frees.
  static HRESULT Out(const std::u16string& text, BSTR* p) {
    *p = automation::Bstr(text).Detach();
    return S_OK;
  }
  std::u16string key_, password_;
};

// Each test starts with a new hub and an empty log. Sinks write to that one log, so its order
// shows the order of calls across sinks.
struct CommandHubTest : ::testing::Test {
  com::ComPtr<TestHub> hub = com::Make<TestHub>();
  Log log;

  // Subscribes a new sink through the connection point of `iid`. Sinks are called in the order
  // they were advised, which the expected logs rely on. The returned pointer lets a test set the
  // sink's hook afterwards.
  com::ComPtr<ListenerLog> Advise(const std::string& name, const IID& iid = IApplicationListener::iid,
                                  DWORD* cookie = nullptr) {
    auto sink = com::Make<ListenerLog>(name, &log);
    const DWORD c = AdviseOn(hub->Site(), iid, static_cast<IApplicationListener*>(sink.Get()));
    EXPECT_NE(c, 0u);
    if (cookie) *cookie = c;
    return sink;
  }
};

TEST_F(CommandHubTest, IdentityAndConnectionPoints) {
  IUnknown* site = hub->Site();
  // COM requires that asking any interface for IUnknown gives one and the same pointer, since
  // clients compare it to tell objects apart.
  EXPECT_EQ(com::QueryTo<IUnknown>(site).Get(), site);
  EXPECT_EQ(static_cast<IUnknown*>(com::QueryTo<IWindowCommand>(site).Get()), site);
  // The hub has two command interfaces but can answer IDispatch with only one of them. It is the
  // application commands, which is why scripts cannot reach the window commands.
  EXPECT_EQ(com::QueryTo<IDispatch>(site).Get(),
            static_cast<IDispatch*>(com::QueryTo<IApplicationCommand>(site).Get()));
  EXPECT_TRUE(com::QueryTo<IZELFrame>(site));
  EXPECT_FALSE(com::QueryTo<IApplicationListener>(site));
  void* none = nullptr;
  EXPECT_EQ(site->QueryInterface(IInputObject::iid, &none), E_NOINTERFACE);

  // Found by interface and enumerated application listeners first.
  auto container = com::QueryTo<IConnectionPointContainer>(site);
  com::ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.GetAddressOf()), S_OK);
  std::vector<IID> order;
  IConnectionPoint* point = nullptr;
  while (points->Next(1, &point, nullptr) == S_OK) {
    IID iid{};
    point->GetConnectionInterface(&iid);
    order.push_back(iid);
    // Next hands over a reference with each point, and the raw pointer does not release it by
    // itself.
    point->Release();
  }
  EXPECT_THAT(order, ElementsAre(IApplicationListener::iid, IWindowListener::iid));

  // A sink without the listener interface is refused; an unknown cookie too.
  com::ComPtr<IConnectionPoint> window_point;
  ASSERT_EQ(container->FindConnectionPoint(IWindowListener::iid, window_point.GetAddressOf()), S_OK);
  // Another hub serves as the wrong kind of sink, as it sends the notifications but does not
  // implement the listener interfaces.
  auto not_a_sink = com::Make<TestHub>();
  DWORD cookie = 1;
  EXPECT_EQ(window_point->Advise(not_a_sink->Site(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(window_point->Unadvise(12345), CONNECT_E_NOCONNECTION);
}

// Sends the commands once with distinct arguments, so that a swapped argument or a wrong
// notification shows up in the log. The application commands must reach sink a and the window
// commands sink w.
TEST_F(CommandHubTest, EveryCommandReachesItsNotificationWithItsArguments) {
  auto a = Advise("a");
  auto w = Advise("w", IWindowListener::iid);
  automation::Bstr id(u"page"), title(u"東京"), other(u"大阪");
  IDispatch* spots = static_cast<IApplicationCommand*>(hub.Get());
  IApplicationCommand* app = hub.Get();
  IWindowCommand* win = hub.Get();
  // A braced list is evaluated from left to right, so the log has the order of this list. The
  // position lies within the map limits and is not clamped, and a logout passes without a key
  // profile.
  const std::vector<HRESULT> results = {app->SetPosition(130000000, 40000000),
                                        app->SetRealScale(25000),
                                        app->SetDisp(),
                                        app->RequestRivurudev(VARIANT_FALSE),
                                        app->CompletedRivurudev(VARIANT_TRUE),
                                        app->ShowFunctionWindow(id.Get(), VARIANT_TRUE),
                                        app->ShowPrintDialog(VARIANT_FALSE),
                                        app->ShowSpot(spots, VARIANT_TRUE),
                                        app->AddSpot(nullptr),
                                        app->RemoveSpot(spots),
                                        app->ActionSpot(spots, 3),
                                        app->AddHistory(1, 2, 3, title.Get()),
                                        app->BackHistory(),
                                        app->ForwardHistory(),
                                        app->UpdateHistory(),
                                        app->AddFavorite(4, 5, 6, title.Get()),
                                        app->RenameFavorite(title.Get(), other.Get()),
                                        app->RemoveFavorite(other.Get()),
                                        app->UpdateFavorite(),
                                        app->Navigate(id.Get()),
                                        app->MoveMap(45, 8, 1),
                                        app->ProcessRunning(1),
                                        win->Create(id.Get(), 7),
                                        win->Destroy(id.Get()),
                                        win->Show(id.Get()),
                                        win->Hide(nullptr),
                                        win->Move(id.Get(), -1, 2),
                                        win->Resize(id.Get(), 3, 4),
                                        win->Maximize(),
                                        win->Minimize(),
                                        win->Restore()};
  EXPECT_THAT(results, ::testing::Each(S_OK));
  // VARIANT_TRUE is logged as -1, its numeric value. A null object arrives as null, while the null
  // text given to Hide is logged as an empty one.
  EXPECT_THAT(
      log,
      ElementsAre("a ChangedPosition(130000000, 40000000)", "a ChangedRealScale(25000)", "a ChangedDisp()",
                  "a OnRequestRivurudev(0)", "a OnCompletedRivurudev(-1)", "a OnShowFunctionWindow(\"page\", -1)",
                  "a OnShowPrintDialog(0)", "a OnShowSpot(object, -1)", "a OnAddSpot(null)", "a OnRemoveSpot(object)",
                  "a OnActionSpot(object, 3)", "a OnAddHistory(1, 2, 3, \"東京\")", "a OnBackHistory()",
                  "a OnForwardHistory()", "a OnUpdateHistory()", "a OnAddFavorite(4, 5, 6, \"東京\")",
                  "a OnRenameFavorite(\"東京\", \"大阪\")", "a OnRemoveFavorite(\"大阪\")", "a OnUpdateFavorite()",
                  "a OnNavigate(\"page\")", "a OnMoveMap(45, 8, 1)", "a OnProcessRunning(1)", "w OnCreate(\"page\", 7)",
                  "w OnDestroy(\"page\")", "w OnShow(\"page\")", "w OnHide(\"\")", "w OnMove(\"page\", -1, 2)",
                  "w OnResize(\"page\", 3, 4)", "w OnMaximize()", "w OnMinimize()", "w OnRestore()"));
}

// Drives the hub through IDispatch as a page script would, where names are looked up at run time
// and arguments arrive as variants.
TEST_F(CommandHubTest, PageScriptsReachTheApplicationCommandsByName) {
  auto a = Advise("a");
  zn_testing::ScriptObject frame(com::QueryTo<IDispatch>(hub->Site()));
  // Names in any letter case; numbers and texts coerced to the declared types.
  EXPECT_EQ(frame.Call(u"setPosition", {u"130000000", 40000000.0}).hr, S_OK);
  EXPECT_EQ(frame.Put(u"PrintingMode", true), S_OK);
  // The spelling differs from the one used in the put, yet it has to find the same property.
  const zn_testing::ScriptResult printing = frame.Get(u"printingmode");
  EXPECT_EQ(printing.hr, S_OK);
  EXPECT_EQ(printing.value.vt(), VT_BOOL);
  EXPECT_EQ(printing.value.value().boolVal, VARIANT_TRUE);

  // The slot takes any component, so the sink stands in for the history. It is emptied again once
  // the property has been read.
  hub->Give(Part::History, static_cast<IApplicationListener*>(a.Get()));
  const zn_testing::ScriptResult history = frame.Get(u"History");
  EXPECT_EQ(history.hr, S_OK);
  EXPECT_EQ(history.value.vt(), VT_UNKNOWN);
  hub->Give(Part::History, nullptr);
  EXPECT_EQ(frame.Call(u"Restore").hr, DISP_E_UNKNOWNNAME);  // a window command, not an application one
  // One entry is left from the whole test: the property accesses and the refused call send nothing
  // to the application listeners.
  EXPECT_THAT(log, ElementsAre("a ChangedPosition(130000000, 40000000)"));
}

// The valid range is 112435200 to 141926400 for x and 10444800 to 59596800 for y, both ends
// included.
TEST_F(CommandHubTest, PositionsAreClampedToTheMapEachCoordinateAlone) {
  auto a = Advise("a");
  struct Case {
    LONG x, y;
    const char* broadcast;
  };
  // The third case leaves x alone while y is cut to its limit, and the last sits exactly on two
  // limits and passes unchanged. The smallest LONG is written as a subtraction because 2147483648
  // does not fit the type before the minus is applied.
  const Case cases[] = {
      {0, 0, "a ChangedPosition(112435200, 10444800)"},
      {200000000, 70000000, "a ChangedPosition(141926400, 59596800)"},
      {130000000, 70000000, "a ChangedPosition(130000000, 59596800)"},
      {-2147483647 - 1, 30000000, "a ChangedPosition(112435200, 30000000)"},
      {112435200, 59596800, "a ChangedPosition(112435200, 59596800)"},
  };
  for (const Case& c : cases) {
    log.clear();
    hub->SetPosition(c.x, c.y);
    EXPECT_THAT(log, ElementsAre(c.broadcast)) << c.x << ", " << c.y;
  }
}

// A sink may set a new scale while it is being told the old one. The nested broadcast runs to its
// end first, and the outer one then has to stop, or later sinks would end with the older scale.
TEST_F(CommandHubTest, ScaleSetInsideAScaleBroadcastReachesEverySinkAndStopsTheOuterOne) {
  auto a = Advise("a"), b = Advise("b"), c = Advise("c");
  b->hook = [&](const std::string& call) {
    if (call == "ChangedRealScale(50000)") hub->SetRealScale(25000);
  };
  // a and b hear 50000, then b's hook sends 25000 to a, b and c. Back in the outer broadcast c is
  // skipped, so it never hears 50000.
  hub->SetRealScale(50000);
  EXPECT_THAT(log, ElementsAre("a ChangedRealScale(50000)", "b ChangedRealScale(50000)", "a ChangedRealScale(25000)",
                               "b ChangedRealScale(25000)", "c ChangedRealScale(25000)"));

  // Any scale passes unchanged, and the next broadcast starts afresh.
  b->hook = nullptr;
  log.clear();
  hub->SetRealScale(-5);
  hub->SetRealScale(0);
  EXPECT_THAT(log, ElementsAre("a ChangedRealScale(-5)", "b ChangedRealScale(-5)", "c ChangedRealScale(-5)",
                               "a ChangedRealScale(0)", "b ChangedRealScale(0)", "c ChangedRealScale(0)"));
}

// Checks the result and not the full order: however the calls nest, the last scale each sink hears
// has to be the last one set.
TEST_F(CommandHubTest, EverySinkEndsWithTheNewestScaleWhateverTheNesting) {
  // A sets two scales one after the other from inside one notification; the
  // outer broadcast must not hand the stale scale to the sinks after A.
  auto a = Advise("a"), b = Advise("b"), c = Advise("c");
  a->hook = [&](const std::string& call) {
    if (call != "ChangedRealScale(50000)") return;
    hub->SetRealScale(25000);
    hub->SetRealScale(12500);
  };
  // And C, on 12500, nests one level deeper.
  c->hook = [&](const std::string& call) {
    if (call == "ChangedRealScale(12500)") hub->SetRealScale(6250);
  };
  // a hears 50000 and sends 25000, which reaches a, b and c, and then 12500. When that reaches c,
  // c sends 6250 to a, b and c. The broadcast of 50000 then stops before b.
  hub->SetRealScale(50000);
  for (const char* sink : {"a ", "b ", "c "}) {
    // Keeps the last log entry of the sink, matched by the name and blank at its start.
    std::string last;
    for (const std::string& entry : log)
      if (entry.starts_with(sink)) last = entry;
    EXPECT_EQ(last, std::string(sink) + "ChangedRealScale(6250)");
  }
  // b comes after a, whose hook has already replaced 50000 by the time b's turn would come.
  EXPECT_EQ(std::count(log.begin(), log.end(), "b ChangedRealScale(50000)"), 0);
  // The broadcast of 25000 had finished before a set 12500, so it still reached c, and did so
  // once.
  EXPECT_EQ(std::count(log.begin(), log.end(), "c ChangedRealScale(25000)"), 1);
}

// The list of sinks may change while a broadcast walks it. A slot is looked at when its turn
// comes, but the number of slots is fixed at the start.
TEST_F(CommandHubTest, SinksLeavingOrJoiningDuringABroadcast) {
  DWORD cookie_b = 0;
  auto a = Advise("a");
  auto b = Advise("b", IApplicationListener::iid, &cookie_b);
  auto c = Advise("c"), d = Advise("d");
  com::ComPtr<ListenerLog> refill, late;
  a->hook = [&](const std::string&) {
    // `late` is set by the first call, so the changes are made once and the second broadcast below
    // meets a settled list.
    if (late) return;
    // B leaves and is not called; the sink that takes its slot is, and the
    // one appended after the slots the broadcast began with waits.
    EXPECT_EQ(UnadviseOn(hub->Site(), IApplicationListener::iid, cookie_b), S_OK);
    refill = Advise("refill");
    late = Advise("late");
  };
  hub->SetDisp();
  // refill is called second because it sits in b's old slot, between a and c. late got a fifth
  // slot, beyond the four the broadcast began with.
  EXPECT_THAT(log, ElementsAre("a ChangedDisp()", "refill ChangedDisp()", "c ChangedDisp()", "d ChangedDisp()"));
  log.clear();
  hub->SetDisp();
  // The new broadcast counts the slots afresh and so includes late, at the end.
  EXPECT_THAT(log, ElementsAre("a ChangedDisp()", "refill ChangedDisp()", "c ChangedDisp()", "d ChangedDisp()",
                               "late ChangedDisp()"));
}

// A login without full credentials is not sent on as a request; the listeners are told at once
// that it completed without success.
TEST_F(CommandHubTest, LoginNeedsAStoredKeyAndPassword) {
  struct Case {
    const char* what;
    const char16_t* key;  // null: no key profile
    const char16_t* password;
    VARIANT_BOOL login;
    const char* broadcast;
  };
  // The check applies to exactly VARIANT_TRUE, which is -1. Both a logout and the value 1 go out
  // as requests with their value unchanged, even without a key profile.
  const Case cases[] = {
      {"both stored", u"K", u"P", VARIANT_TRUE, "a OnRequestRivurudev(-1)"},
      {"no password", u"K", u"", VARIANT_TRUE, "a OnCompletedRivurudev(0)"},
      {"no key", u"", u"P", VARIANT_TRUE, "a OnCompletedRivurudev(0)"},
      {"no key profile", nullptr, nullptr, VARIANT_TRUE, "a OnCompletedRivurudev(0)"},
      {"1 is not true", nullptr, nullptr, 1, "a OnRequestRivurudev(1)"},
      {"logout", nullptr, nullptr, VARIANT_FALSE, "a OnRequestRivurudev(0)"},
  };
  auto a = Advise("a");
  for (const Case& c : cases) {
    com::ComPtr<KeyProfile> profile;
    if (c.key) profile = com::Make<KeyProfile>(c.key, c.password);
    // Replaces the profile of the previous case, or empties the slot where the case has none.
    hub->Give(Part::KeyProfile, profile ? profile->GetUnknown() : nullptr);
    log.clear();
    EXPECT_EQ(hub->RequestRivurudev(c.login), S_OK);
    EXPECT_THAT(log, ElementsAre(c.broadcast)) << c.what;
  }
  hub->Give(Part::KeyProfile, nullptr);
}

// Both flags belong to the hub itself: one follows the Show and Hide commands for the sub map, the
// other is set directly.
TEST_F(CommandHubTest, SubMapAndPrintingFlags) {
  auto w = Advise("w", IWindowListener::iid);
  automation::Bstr sub_map(u"TarkelSubMap"), other_case(u"tarkelsubmap");
  // Starts from 7, which is neither of the two boolean values, so a getter that leaves the
  // variable untouched would be noticed.
  auto shown = [&] {
    VARIANT_BOOL v = 7;
    EXPECT_EQ(hub->get_SubMapIndication(&v), S_OK);
    return v;
  };
  EXPECT_EQ(shown(), VARIANT_FALSE);
  // Identifiers are compared with regard to letter case, unlike the names scripts use, and a null
  // identifier matches no window.
  hub->Show(other_case.Get());
  hub->Show(nullptr);
  EXPECT_EQ(shown(), VARIANT_FALSE);
  hub->Show(sub_map.Get());
  EXPECT_EQ(shown(), VARIANT_TRUE);
  // The same comparison holds for hiding, so the flag set by the line above must survive this
  // call.
  hub->Hide(other_case.Get());
  EXPECT_EQ(shown(), VARIANT_TRUE);
  hub->Hide(sub_map.Get());
  EXPECT_EQ(shown(), VARIANT_FALSE);
  EXPECT_EQ(hub->get_SubMapIndication(nullptr), E_POINTER);

  auto printing = [&] {
    VARIANT_BOOL v = 7;
    EXPECT_EQ(hub->get_PrintingMode(&v), S_OK);
    return v;
  };
  EXPECT_EQ(printing(), VARIANT_FALSE);
  EXPECT_EQ(hub->put_PrintingMode(VARIANT_TRUE), S_OK);
  EXPECT_EQ(printing(), VARIANT_TRUE);
  // Only VARIANT_TRUE switches the mode on. The flag is true before this call, so the false read
  // next shows that 1 was stored as false and not merely ignored.
  EXPECT_EQ(hub->put_PrintingMode(1), S_OK);
  EXPECT_EQ(printing(), VARIANT_FALSE);
  EXPECT_EQ(hub->get_PrintingMode(nullptr), E_POINTER);
}

// Goes through the getters one by one, first with an empty slot and then with a component in it.
TEST_F(CommandHubTest, GettersHandOutTheComponentsAsCreated) {
  IApplicationCommand* app = hub.Get();
  using Getter = HRESULT (IApplicationCommand::*)(IUnknown**);
  const std::pair<Part, Getter> getters[] = {
      {Part::History, &IApplicationCommand::get_History},
      {Part::Favorites, &IApplicationCommand::get_Favorites},
      {Part::Rivurudev, &IApplicationCommand::get_Rivurudev},
      {Part::ProductInfo, &IApplicationCommand::get_ProductInfo},
      {Part::ProductFolder, &IApplicationCommand::get_ProductFolder},
      {Part::SharedFolder, &IApplicationCommand::get_SharedFolder},
      {Part::UserFolder, &IApplicationCommand::get_UserFolder},
      {Part::SpecialFolder, &IApplicationCommand::get_SpecialFolder},
      {Part::UserProfile, &IApplicationCommand::get_UserProfile},
      {Part::PrnProfile, &IApplicationCommand::get_PrnProfile},
      {Part::KeyProfile, &IApplicationCommand::get_KeyProfile},
      {Part::HomeProfile, &IApplicationCommand::get_HomeProfile},
      {Part::HelperObj, &IApplicationCommand::get_HelperObj},
      {Part::Controler, &IApplicationCommand::get_TarkelControler},
      {Part::MainMap, &IApplicationCommand::get_TarkelMainMap},
      {Part::SubMap, &IApplicationCommand::get_TarkelSubMap},
      {Part::Function, &IApplicationCommand::get_TarkelFunction},
      {Part::SkinManager, &IApplicationCommand::get_SkinManager},
      {Part::Print, &IApplicationCommand::get_TarkelPrint},
  };
  // Fails when a Part is added without a getter in the table above.
  ASSERT_EQ(std::size(getters), static_cast<size_t>(Part::Count));
  for (const auto& [which, getter] : getters) {
    auto component = com::Make<ListenerLog>("c", &log);
    IUnknown* given = static_cast<IApplicationListener*>(component.Get());
    com::ComPtr<IUnknown> got;
    // A missing component is no error: the call succeeds and gives null, so callers have to check
    // the pointer as well as the result.
    EXPECT_EQ((app->*getter)(got.GetAddressOf()), S_OK);
    EXPECT_FALSE(got);  // a component that does not exist
    hub->Give(which, given);
    EXPECT_EQ((app->*getter)(got.ReleaseAndGetAddressOf()), S_OK);
    // Pointer equality shows that the getter hands out the very interface pointer it was given,
    // without asking for another interface.
    EXPECT_EQ(got.Get(), given) << static_cast<int>(which);
    EXPECT_EQ((app->*getter)(nullptr), E_POINTER);
    hub->Give(which, nullptr);
    got.Reset();
    // Release returns the count that is left, so this pair reads it without changing it. With the
    // slot emptied and `got` reset, the 1 is the reference held by `component`; a higher count
    // would be a leak.
    component->AddRef();
    EXPECT_EQ(component->Release(), 1u);  // the getter's reference went with `got`
  }
}

// A windowed component: its window, and optionally keyboard input that it
// takes, declines or fails on.
class WindowedPart : public com::Object<automation::DualImpl<IWindowHandle>, IInputObject> {
 public:
  // None hides the input interface altogether; the other three offer it and differ in how they
  // answer a key.
  enum class Keys { None, Take, Decline, Throw };
  WindowedPart(HWND window, Keys keys, Log* log) : window_(window), keys_(keys), log_(log) {}

  HRESULT GetWindowHandle(LONG* phWnd) override {
    *phWnd = static_cast<LONG>(window_);
    return S_OK;
  }
  HRESULT UIActivateIO(LONG, MSG*) override { return E_NOTIMPL; }
  HRESULT HasFocusIO() override { return S_FALSE; }
  HRESULT TranslateAcceleratorIO(MSG* msg) override {
    // Logged before the answer is chosen, so that a call that throws leaves its trace too.
    log_->push_back("key " + std::to_string(msg->message));
    if (keys_ == Keys::Throw) throw std::runtime_error("page failed");
    return keys_ == Keys::Take ? S_OK : S_FALSE;
  }

  // Hides IInputObject for Keys::None, although the class implements it, so that one class can
  // play both kinds of component. The out pointer is cleared on refusal, as COM requires.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Only the function window takes keys.
    if (riid == IInputObject::iid && keys_ == Keys::None) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, ppv);
  }

 private:
  HWND window_;
  Keys keys_;
  Log* log_;
};

// Keys are offered to the component whose window is active. When it declines, throws or has no
// keyboard input, the message counts as not taken and the caller goes on with it.
TEST_F(CommandHubTest, KeysGoToTheActiveComponentWhenItTakesThem) {
  // Real windows are needed, because the test picks the active component with SetActiveWindow.
  const HWND main_map = CreateWindowExW(0, u"STATIC", u"main", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
  const HWND function = CreateWindowExW(0, u"STATIC", u"func", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, 0, 0, 0, nullptr);
  ASSERT_NE(main_map, 0u);
  ASSERT_NE(function, 0u);
  for (auto keys : {WindowedPart::Keys::Take, WindowedPart::Keys::Decline, WindowedPart::Keys::Throw}) {
    log.clear();
    auto map_part = com::Make<WindowedPart>(main_map, WindowedPart::Keys::None, &log);
    auto function_part = com::Make<WindowedPart>(function, keys, &log);
    hub->GiveWindow(WindowKey::MainMap, map_part.Get());
    hub->GiveWindow(WindowKey::Function, function_part.Get());

    MSG key{};
    key.message = WM_KEYDOWN;
    // Preset to a value that is neither 0 nor 1, to show that the hub writes the answer even when
    // nobody takes the key.
    LONG taken = 7;
    SetActiveWindow(main_map);
    EXPECT_EQ(hub->PreTranslateMessage(&key, &taken), S_OK);
    EXPECT_EQ(taken, 0);  // the main map takes no keys

    SetActiveWindow(function);
    // Tries both sides of the upper limit: 0x0108 is still offered to the component, 0x0109 and
    // the mouse press are not.
    for (UINT message : {WM_KEYDOWN, UINT{0x0108}, UINT{0x0109}, WM_LBUTTONDOWN}) {
      key.message = message;
      taken = 7;
      EXPECT_EQ(hub->PreTranslateMessage(&key, &taken), S_OK);
      // With Take the answers are 1, 1, 0, 0; with Decline and Throw they are four zeros. The
      // result is S_OK in each case, so an exception from a component does not get out of the hub.
      EXPECT_EQ(taken, keys == WindowedPart::Keys::Take && message <= 0x0108 ? 1 : 0) << message;
    }
    // Only the key messages were offered, and only to the function window.
    EXPECT_THAT(log, ElementsAre("key 256", "key 264"));
  }
  LONG taken = 7;
  // No message is answered as one not taken, whereas a missing place for the answer is an error.
  EXPECT_EQ(hub->PreTranslateMessage(nullptr, &taken), S_OK);
  EXPECT_EQ(taken, 0);
  MSG key{};
  key.message = WM_KEYDOWN;
  EXPECT_EQ(hub->PreTranslateMessage(&key, nullptr), E_POINTER);
  // The hub lets go of the components before their windows are destroyed, so it is not left with
  // handles of windows that are gone.
  hub->GiveWindow(WindowKey::MainMap, nullptr);
  hub->GiveWindow(WindowKey::Function, nullptr);
  DestroyWindow(main_map);
  DestroyWindow(function);
}

}  // namespace
