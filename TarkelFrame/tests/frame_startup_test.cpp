// The frame brings the application up out of faked components, created by
// class identifier, and takes it down again: the orders of creation, sites,
// windows and releases, the failures the user is told about, the home
// position, the login and the stored placements.
#include "fake_components.h"

#include <TarkelFrame/TarkelFrame.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tarkel_frame_test::FakeComponents;
using tarkel_frame_test::Only;
using tarkel_frame_test::TheLog;
using tarkel_frame_test::TheScenario;
using tarkel_frame_test::WindowOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Compared together with the "fail " entries, so an unexpected failure breaks the match as well as
// a wrong order.
const std::vector<std::string> kCreated = {
    "create Controler",   "create MainMap",       "create SubMap",       "create Function",    "create Print",
    "create ProductInfo", "create ProductFolder", "create SharedFolder", "create UserFolder",  "create SpecialFolder",
    "create UserProfile", "create PrnProfile",    "create KeyProfile",   "create HomeProfile", "create Favorites",
    "create History",     "create SkinManager",   "create Rivurudev",    "create HelperObj"};
// A listening fake advises itself inside SetSite, so this is also the order in which the listeners
// join the frame. HelperObj gets a site but advises nothing.
const std::vector<std::string> kSites = {"site Controler", "site MainMap",   "site SubMap",
                                         "site Function",  "site Favorites", "site History",
                                         "site Rivurudev", "site Print",     "site HelperObj"};
// The exact reverse of kSites.
const std::vector<std::string> kUnsites = {"unsite HelperObj", "unsite Print",     "unsite Rivurudev",
                                           "unsite History",   "unsite Favorites", "unsite Function",
                                           "unsite SubMap",    "unsite MainMap",   "unsite Controler"};
// Not simply the creation order reversed. History back to Controler go first, against their site
// order; ProductInfo through Rivurudev follow in creation order, and Print and HelperObj come
// last.
const std::vector<std::string> kReleased = {
    "release History",      "release Favorites",  "release Function",      "release SubMap",
    "release MainMap",      "release Controler",  "release ProductInfo",   "release ProductFolder",
    "release SharedFolder", "release UserFolder", "release SpecialFolder", "release UserProfile",
    "release PrnProfile",   "release KeyProfile", "release HomeProfile",   "release SkinManager",
    "release Rivurudev",    "release Print",      "release HelperObj"};

// The fakes are built before each test body and outlive its locals, so a frame declared in the
// test is gone before the classes are revoked. A test that starts the frame several times has to
// clear the log itself.
struct FrameStartupTest : ::testing::Test {
  FakeComponents fakes;

  // Creating the object runs the whole start-up, so its result is the start-up's result.
  HRESULT Start(com::ComPtr<IApplicationCommand>* frame) { return com::CreateInstance(CLSID_TarkelFrameObject, frame); }

  // Handles what the thread's queue holds, as the main program's loop does
  // once the current message has been dispatched; whether WM_QUIT came.
  static bool RunQueue() {
    bool quit = false;
    MSG message;
    // PeekMessageW returns at once when the queue is empty and, unlike GetMessage, reports WM_QUIT
    // like any other message. The loop therefore goes on past it and leaves nothing for a later
    // start.
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) quit = true;
    }
    return quit;
  }
};

TEST_F(FrameStartupTest, StartsAndQuitsInTheFixedOrders) {
  // The last four numbers are left, top, right and bottom of the normal position; the first is the
  // show state.
  TheScenario().main_window_condition = u"1,0,-1,-1,100,50,772,530";
  com::ComPtr<IApplicationCommand> frame;
  ASSERT_EQ(Start(&frame), S_OK);

  EXPECT_EQ(Only({"create ", "fail "}), kCreated);
  EXPECT_THAT(Only({"site "}), ElementsAreArray(kSites));
  EXPECT_THAT(Only({"UserProfile put_", "PrnProfile put_", "KeyProfile put_", "HomeProfile put_", "Favorites put_",
                    "SkinManager ", "MainMap put_"}),
              ElementsAre("UserProfile put_FilePath(\"/home/u/settings/ZenNet.xml\")",
                          "PrnProfile put_FilePath(\"/home/u/settings/ZenNet.xml\")",
                          "KeyProfile put_FilePath(\"/home/u/settings/ZDkey.xml\")",
                          "HomeProfile put_FilePath(\"/home/u/settings/ZDcommon.xml\")",
                          "Favorites put_FullPath(\"/home/u/favorites\")",
                          "SkinManager Load(\"/opt/zn/Skin/Standard.xml\")", "MainMap put_CacheSize(6144)"));
  // The windows, as the first window listener hears of them; all but the
  // main map are owned by it.
  const std::string owner = std::to_string(WindowOf("MainMap"));
  // The controller's log covers every window because each windowed fake records all identifiers.
  // The sub map and the function window are created but not shown at start-up.
  EXPECT_THAT(
      Only({"Controler OnCreate", "Controler OnShow"}),
      ElementsAre("Controler OnCreate(\"TarkelMainMap\", 0)", "Controler OnCreate(\"TarkelSubMap\", " + owner + ")",
                  "Controler OnCreate(\"TarkelFunction\", " + owner + ")",
                  "Controler OnCreate(\"TarkelControler\", " + owner + ")", "Controler OnShow(\"TarkelMainMap\")",
                  "Controler OnShow(\"TarkelControler\")"));
  // The home position of a fresh user, then the login.
  EXPECT_THAT(Only({"History "}),
              ElementsAre("History ChangedPosition(128761088, 32836352)", "History ChangedRealScale(25000)",
                          "History OnAddHistory(128761088, 32836352, 25000, \"\")", "History OnRequestRivurudev(-1)"));
  // Phases follow one another: all created before any site, sites before
  // the skin, the skin before the windows, the login before the showing.
  EXPECT_THAT(
      Only({"create HelperObj", "site Controler", "site HelperObj", "SkinManager Load",
            "MainMap OnCreate(\"TarkelMainMap\"", "History OnRequestRivurudev", "MainMap OnShow(\"TarkelMainMap\""}),
      ElementsAre("create HelperObj", "site Controler", "site HelperObj",
                  "SkinManager Load(\"/opt/zn/Skin/Standard.xml\")", "MainMap OnCreate(\"TarkelMainMap\", 0)",
                  "History OnRequestRivurudev(-1)", "MainMap OnShow(\"TarkelMainMap\")"));
  EXPECT_THAT(Only({"message "}), IsEmpty());

  // The stored placement is applied; the controller, with none, stays put.
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement requires the length to be set beforehand; it stays set for the second query
  // below.
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(WindowOf("MainMap"), &placement));
  EXPECT_EQ(placement.rcNormalPosition.left, 100);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 530);
  EXPECT_TRUE(IsWindowVisible(WindowOf("MainMap")));
  ASSERT_TRUE(GetWindowPlacement(WindowOf("Controler"), &placement));
  // This is the left edge Windowed::OnCreate chose, since the scenario stores no placement for the
  // controller.
  EXPECT_EQ(placement.rcNormalPosition.left, 10);

  // From here on the log holds shutdown entries only.
  TheLog().clear();
  EXPECT_EQ(frame->Quit(), S_OK);
  // The placements are saved while the windows still exist, as they could not be read afterwards.
  // The main map's text comes back as it was stored, and the controller's is its first rectangle,
  // 10+300 and 10+200. The main map is destroyed last because it owns the others.
  EXPECT_THAT(
      Only({"History OnRequestRivurudev", "UserProfile put_", "Controler OnDestroy"}),
      ElementsAre("History OnRequestRivurudev(0)", "UserProfile put_MainWindowCondition(\"1,0,-1,-1,100,50,772,530\")",
                  "UserProfile put_ControlerWindowCondition(\"1,0,-1,-1,10,10,310,210\")",
                  "Controler OnDestroy(\"TarkelPrintDlg\")", "Controler OnDestroy(\"TarkelControler\")",
                  "Controler OnDestroy(\"TarkelFunction\")", "Controler OnDestroy(\"TarkelSubMap\")",
                  "Controler OnDestroy(\"TarkelMainMap\")"));
  EXPECT_THAT(Only({"unsite "}), ElementsAreArray(kUnsites));
  // Released once the message being handled is done, in the fixed order.
  EXPECT_THAT(Only({"release "}), IsEmpty());
  // True because Quit posted WM_QUIT; the releases appear only once the queue has been run.
  EXPECT_TRUE(RunQueue());
  EXPECT_THAT(Only({"release "}), ElementsAreArray(kReleased));

  // A second Quit does nothing, and the frame hands out no component now.
  TheLog().clear();
  EXPECT_EQ(frame->Quit(), S_OK);
  EXPECT_FALSE(RunQueue());
  EXPECT_THAT(TheLog(), IsEmpty());
  com::ComPtr<IUnknown> history;
  // The getter still succeeds, so the null pointer is the only sign that the component is gone.
  EXPECT_EQ(frame->get_History(history.GetAddressOf()), S_OK);
  EXPECT_FALSE(history);
}

TEST_F(FrameStartupTest, EachComponentThatCannotBeCreatedIsNamedAndStopsStartUp) {
  // PrnProfile and KeyProfile are absent because start-up goes on without them, as the next test
  // shows. The text does not always use the part's name: Favorites is reported as MapFavorites and
  // Print as PrintDialog.
  const std::pair<const char*, const char*> cases[] = {
      {"Controler", "コントローラの生成に失敗しました。"},
      {"MainMap", "メインマップの生成に失敗しました。"},
      {"SubMap", "サブマップの生成に失敗しました。"},
      {"Function", "機能ウインドウの生成に失敗しました。"},
      {"Print", "PrintDialog の生成に失敗しました。"},
      {"ProductInfo", "ProductInfo の生成に失敗しました。"},
      {"ProductFolder", "ProductFolder の生成に失敗しました。"},
      {"SharedFolder", "SharedFolder の生成に失敗しました。"},
      {"UserFolder", "UserFolder の生成に失敗しました。"},
      {"SpecialFolder", "SpecialFolder の生成に失敗しました。"},
      {"UserProfile", "UserProfile の生成に失敗しました。"},
      {"HomeProfile", "HomeProfile の生成に失敗しました。"},
      {"Favorites", "MapFavorites の生成に失敗しました。"},
      {"History", "MapHistory の生成に失敗しました。"},
      {"SkinManager", "SkinManager の生成に失敗しました。"},
      {"Rivurudev", "Rivurudev の生成に失敗しました。"},
      {"HelperObj", "HelperObj の生成に失敗しました。"},
  };
  constexpr HRESULT kNotRegistered = static_cast<HRESULT>(0x80040154);
  for (const auto& [part, message] : cases) {
    TheLog().clear();
    // Replaces the whole map, so the part that failed in the previous round can be created again.
    TheScenario().failures = {{part, kNotRegistered}};
    com::ComPtr<IApplicationCommand> frame;
    // The factory's result has to come through unchanged, with no frame handed out.
    EXPECT_EQ(Start(&frame), kNotRegistered) << part;
    EXPECT_FALSE(frame);
    // The system message box, with no owner, the stop icon and OK.
    EXPECT_THAT(Only({"message "}), ElementsAre(std::string("message ") + message + " | システムエラー | 16"));
    // Nothing was shown, nothing kept the frame as its site, and every
    // component created was released, in shutdown order.
    EXPECT_THAT(Only({"site ", "Controler OnShow"}), IsEmpty()) << part;
    // The expectation is derived from the log: kReleased reduced to the parts that were created.
    // If Function fails, the controller and both maps exist, so the releases are SubMap, MainMap,
    // Controler; if Controler fails, there are none.
    std::vector<std::string> released;
    for (const std::string& entry : kReleased) {
      const std::string created = "create " + entry.substr(std::string("release ").size());
      if (std::ranges::count(TheLog(), created)) released.push_back(entry);
    }
    // Read without running the queue, since a failed start-up releases its components before it
    // returns.
    EXPECT_EQ(Only({"release "}), released) << part;
  }
}

TEST_F(FrameStartupTest, TheApplicationRunsWithoutThePrintAndKeyProfiles) {
  // Another code than in the test above, and two failures at once.
  TheScenario().failures = {{"PrnProfile", E_OUTOFMEMORY}, {"KeyProfile", E_OUTOFMEMORY}};
  com::ComPtr<IApplicationCommand> frame;
  ASSERT_EQ(Start(&frame), S_OK);
  EXPECT_THAT(Only({"message "}), IsEmpty());
  // No key profile: no credentials, so the login completes as failed.
  EXPECT_THAT(Only({"Rivurudev OnRequest", "Rivurudev OnCompleted"}), ElementsAre("Rivurudev OnCompletedRivurudev(0)"));
  com::ComPtr<IUnknown> profile;
  // A missing optional component reads as success with a null pointer, not as an error.
  EXPECT_EQ(frame->get_KeyProfile(profile.GetAddressOf()), S_OK);
  EXPECT_FALSE(profile);
  frame->Quit();
  RunQueue();
  // Of the 19 parts, two were never created and so have nothing to release.
  EXPECT_EQ(Only({"release "}).size(), 17u);
}

TEST_F(FrameStartupTest, ASkinThatDoesNotLoadUndoesStartUpInShutdownOrder) {
  // With no settings folder the profiles stay unbound and name no skin.
  TheScenario().settings_folder.clear();
  // The path is still composed from the empty name, which gives "/opt/zn/Skin/" + "" + ".xml"
  // below.
  TheScenario().skin.clear();
  TheScenario().skin_load = E_FAIL;
  com::ComPtr<IApplicationCommand> frame;
  // The skin's own result is returned, and unlike a failed creation it shows no message.
  EXPECT_EQ(Start(&frame), E_FAIL);
  EXPECT_THAT(Only({"UserProfile put_", "PrnProfile put_", "KeyProfile put_", "HomeProfile put_", "message "}),
              IsEmpty());
  EXPECT_THAT(Only({"SkinManager Load"}), ElementsAre("SkinManager Load(\"/opt/zn/Skin/.xml\")"));
  // Every site had been set before the skin was loaded, so the full list is undone.
  EXPECT_THAT(Only({"unsite "}), ElementsAreArray(kUnsites));
  EXPECT_THAT(Only({"release "}), ElementsAreArray(kReleased));
  // Windows come after the skin, so none was created and no destruction is announced.
  EXPECT_THAT(Only({"Controler OnCreate", "Controler OnShow", "Controler OnDestroy"}), IsEmpty());
}

TEST_F(FrameStartupTest, HomeValuesBelowOneTakeTheirDefaults) {
  struct Case {
    LONG longitude, latitude, scale;
    const char* history;
    const char* position;
  };
  // Each value is judged on its own. In the second case 1 is not below one, so the history keeps
  // it, while the broadcast position is raised to 112435200; only the scale of -5 falls back, to
  // 25000. In the third only the latitude is replaced.
  const Case cases[] = {
      {0, 0, 0, "History OnAddHistory(128761088, 32836352, 25000, \"\")",
       "History ChangedPosition(128761088, 32836352)"},
      {1, 30000000, -5, "History OnAddHistory(1, 30000000, 25000, \"\")",
       "History ChangedPosition(112435200, 30000000)"},
      {130000000, -1, 50000, "History OnAddHistory(130000000, 32836352, 50000, \"\")",
       "History ChangedPosition(130000000, 32836352)"},
  };
  for (const Case& c : cases) {
    TheLog().clear();
    TheScenario().home_longitude = c.longitude;
    TheScenario().home_latitude = c.latitude;
    TheScenario().home_real_scale = c.scale;
    com::ComPtr<IApplicationCommand> frame;
    ASSERT_EQ(Start(&frame), S_OK);
    // The position is broadcast before the history entry, the reverse of the fields in Case.
    EXPECT_THAT(Only({"History ChangedPosition", "History OnAddHistory"}), ElementsAre(c.position, c.history));
    frame->Quit();
    // Without this, the old components' releases and the WM_QUIT would run into the next round.
    RunQueue();
  }
}

TEST_F(FrameStartupTest, StoredPlacementsAreRestoredShownAndOnTheWorkArea) {
  struct Case {
    const char16_t* stored;
    RECT normal;
    bool maximized;
  };
  // The expected values imply a work area of 1024 by 768. The rectangle at 3000,2000 is 400 by 300
  // and moves to 1024-400=624 and 768-300=468. The one from -50 to 5000 is too wide, so it starts
  // at 0 and is cut to 1024, keeping its height. The last text has five numbers instead of eight
  // and is ignored.
  const Case cases[] = {
      // Minimized when saved: restored shown, not minimized.
      {u"2,0,-1,-1,100,50,500,300", {100, 50, 500, 300}, false},
      {u"3,0,-1,-1,100,50,500,300", {100, 50, 500, 300}, true},
      // Off every screen, and larger than the work area.
      {u"1,0,-1,-1,3000,2000,3400,2300", {624, 468, 1024, 768}, false},
      {u"1,0,-1,-1,-50,0,5000,300", {0, 0, 1024, 300}, false},
      // Unreadable: the window stays where its component put it.
      {u"1,0,-1,-1,100", {10, 10, 310, 210}, false},
  };
  for (const Case& c : cases) {
    TheLog().clear();
    TheScenario().main_window_condition = c.stored;
    com::ComPtr<IApplicationCommand> frame;
    ASSERT_EQ(Start(&frame), S_OK);
    // Looked up in each round, because each start makes a new window.
    const HWND main_map = WindowOf("MainMap");
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(main_map, &placement));
    // For a maximized window this is still the rectangle it would return to, so the second case
    // expects the stored numbers.
    EXPECT_EQ(placement.rcNormalPosition.left, c.normal.left);
    EXPECT_EQ(placement.rcNormalPosition.top, c.normal.top);
    EXPECT_EQ(placement.rcNormalPosition.right, c.normal.right);
    EXPECT_EQ(placement.rcNormalPosition.bottom, c.normal.bottom);
    EXPECT_FALSE(IsIconic(main_map));
    // IsZoomed returns a BOOL, of which only zero or nonzero counts, so it is turned into a bool
    // before the comparison.
    EXPECT_EQ(IsZoomed(main_map) != 0, c.maximized);
    EXPECT_TRUE(IsWindowVisible(main_map));
    frame->Quit();
    RunQueue();
  }
}

TEST_F(FrameStartupTest, AComponentThatQuitsFromItsOwnHandlerOutlivesIt) {
  com::ComPtr<IApplicationCommand> frame;
  ASSERT_EQ(Start(&frame), S_OK);
  TheLog().clear();
  // Runs inside the controller's OnNavigate, so Quit is entered while the frame is still
  // broadcasting and the controller is still on the call stack.
  TheScenario().on_notification = [&](const std::string& part, const std::string& call) {
    // Quit sends further notifications through this same handler; the test on part and call keeps
    // them from quitting again.
    if (part != "Controler" || call != "OnNavigate(\"quit\")") return;
    frame->Quit();
    // The second call must add nothing, so the log below shows one set of destructions.
    frame->Quit();
    // Still alive: the journal it writes to belongs to it.
    TheLog().push_back(part + " returns");
  };
  automation::Bstr quit(u"quit");
  EXPECT_EQ(frame->Navigate(quit.Get()), S_OK);
  // The sinks after the controller had left before the broadcast reached
  // them.
  EXPECT_THAT(Only({"Controler ", "MainMap OnNavigate", "History OnNavigate"}),
              ElementsAre("Controler OnNavigate(\"quit\")", "Controler OnRequestRivurudev(0)",
                          "Controler OnDestroy(\"TarkelPrintDlg\")", "Controler OnDestroy(\"TarkelControler\")",
                          "Controler OnDestroy(\"TarkelFunction\")", "Controler OnDestroy(\"TarkelSubMap\")",
                          "Controler OnDestroy(\"TarkelMainMap\")", "Controler returns"));
  // Quit has returned and so has the broadcast, yet the components stay until the queue runs.
  EXPECT_THAT(Only({"release "}), IsEmpty());
  // The handler refers to the local frame, so it is removed before the components go and the test
  // ends.
  TheScenario().on_notification = nullptr;
  EXPECT_TRUE(RunQueue());
  EXPECT_THAT(Only({"release "}), ElementsAreArray(kReleased));
}

}  // namespace
