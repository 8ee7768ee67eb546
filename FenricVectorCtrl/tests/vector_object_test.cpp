// The vector map object in process: its settings and their index mappings,
// its site, and unit requests through a loader that answers inside
// RequestFile.
#include <gtest/gtest.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/ptr.h>
#include <gdi/resource.h>

#include <future>
#include <mutex>
#include <thread>

#include "fake_loader.h"
#include "palette.h"
#include "unit_body_builder.h"
#include "unit_scramble_constants.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {
namespace {

using automation::Bstr;

// The map service's scrambling: the header table first, then the passes
// keyed by the bytes that result (they never touch bytes 0-3).
std::vector<uint8_t> Scrambled(std::vector<uint8_t> plain) {
  // XOR with the table is its own inverse, so the same table undoes this step. The loop has no
  // length check: the body must be at least as long as the table.
  for (size_t i = 0; i < kUnitScrambleHeaderTable.size(); ++i) plain[i] ^= kUnitScrambleHeaderTable[i];
  // The keys run backwards: pass 0 takes byte 3 and pass 3 takes byte 0. Since the passes start at
  // byte 4, a receiver finds the same keys in the scrambled body and can repeat the passes before
  // it undoes the header table.
  const uint8_t keys[4] = {plain[3], plain[2], plain[1], plain[0]};
  for (size_t pass = 0; pass < kUnitScramblePasses.size(); ++pass) {
    // The offset must not be zero, or a key divisible by the modulus would give step 0 and the
    // loop below would not end. Were the modulus 7 and the offset 3, key 145 would give 5 + 3 = 8,
    // and bytes 4, 12, 20 and so on would be XORed with 8.
    const size_t step = keys[pass] % kUnitScramblePasses[pass].modulus + kUnitScramblePasses[pass].offset;
    // The step is both the stride and the value XORed in. It comes from the keys and not from the
    // payload, so the passes can be undone in any order.
    for (size_t pos = 4; pos < plain.size(); pos += step) plain[pos] ^= static_cast<uint8_t>(step);
  }
  return plain;
}

// A unit without features, padded past the scrambling header as a server sends it.
std::vector<uint8_t> EmptyUnit() {
  std::vector<uint8_t> body = UnitBody({});
  body.resize(16, 0);
  // Scrambling comes after the padding because Scrambled indexes the whole header table, and so
  // that the padding bytes go through the passes like the rest.
  return Scrambled(body);
}

// Ends in the question mark because the object appends its query straight to the URL; the tests
// build the URLs they expect in the same way.
constexpr char kMapUrl[] = "http://127.0.0.1/GetDisp.cgi?";

// Gives each test its own object, loader and recorder. The object starts without a site or a map
// URL, so tests of the defaults and of the site can see that state; the others call Connect first.
class VectorObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object_ = com::Make<VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
    ASSERT_TRUE(object_);
  }

  // A failed assertion here leaves this helper and not the calling test, which then goes on with a
  // half-connected object.
  void Connect() {
    ASSERT_EQ(object_->SetSite(loader_.Get()), S_OK);
    ASSERT_EQ(object_->put_MapURL(Bstr::FromUtf8(kMapUrl).Get()), S_OK);
  }

  // Returns the answers to this one request, under the fixed id 7. They are complete when
  // RequestUnit returns because the loader answers inside the call. RequestUnit returns S_OK even
  // when the unit fails: the failure comes through the callback.
  std::vector<std::string> Request(int32_t x, int32_t y, int32_t scale) {
    answers_->calls.clear();
    EXPECT_EQ(object_->RequestUnit(7, x, y, scale, answers_.Get()), S_OK);
    return answers_->calls;
  }

  com::ComPtr<VectorAccessCtrl> object_;
  // Its list of URLs grows over the whole test, unlike the recorded answers, so the tests count
  // requests by its size.
  com::ComPtr<FakeLoader> loader_ = com::Make<FakeLoader>();
  com::ComPtr<RecordingMapCallback> answers_ = com::Make<RecordingMapCallback>();
};

using Calls = std::vector<std::string>;

TEST_F(VectorObjectTest, FreshObjectHasItsDefaults) {
  // Starts at a value that is not the default, so a getter that succeeds without writing is
  // noticed.
  LONG style = -1;
  EXPECT_EQ(object_->get_MapStyle(&style), S_OK);
  EXPECT_EQ(style, 0);
  for (auto getter :
       {&VectorAccessCtrl::get_MapURL, &VectorAccessCtrl::get_ScaleURL, &VectorAccessCtrl::get_DivisionURL}) {
    Bstr url;
    EXPECT_EQ((object_.Get()->*getter)(url.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(url.Length(), 0u);
  }
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(object_->get_VirtualZoom(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // The first and last mark indexes. The flag still holds VARIANT_FALSE from the check above, so
  // index 0 passes only if the getter writes it.
  for (LONG i : {0, 104}) {
    EXPECT_EQ(object_->GetMarkVisibility(i, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
  }
  EXPECT_EQ(object_->GetObjectVisibility(247, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  OLE_COLOR color = 0;
  EXPECT_EQ(object_->GetObjectColor(0, &color), S_OK);
  // Object index 0 is palette entry 8: the index is shifted before the palette is read.
  EXPECT_EQ(color, DefaultPalette()[8]);
  EXPECT_EQ(object_->get_BackColor(&color), E_NOTIMPL);
  EXPECT_EQ(object_->get_MapStyle(nullptr), E_POINTER);
}

// The limits are tried one step outside: note fonts run from 0 to 5, marks from 0 to 104 and
// objects from 0 to 247. The out values stay uninitialised because only the status is looked at.
TEST_F(VectorObjectTest, IndexesOutsideTheirRangesAreRefused) {
  VARIANT_BOOL flag;
  OLE_COLOR color;
  com::ComPtr<IFont> font;
  EXPECT_EQ(object_->GetNoteFont(6, font.GetAddressOf()), E_INVALIDARG);
  EXPECT_EQ(object_->GetNoteFont(-1, font.GetAddressOf()), E_INVALIDARG);
  EXPECT_EQ(object_->GetMarkVisibility(105, &flag), E_INVALIDARG);
  EXPECT_EQ(object_->SetMarkVisibility(-1, VARIANT_FALSE), E_INVALIDARG);
  EXPECT_EQ(object_->SetObjectVisibility(248, VARIANT_FALSE), E_INVALIDARG);
  EXPECT_EQ(object_->GetObjectColor(248, &color), E_INVALIDARG);
  EXPECT_EQ(object_->SetObjectColor(-1, 0), E_INVALIDARG);
  // The index is valid here, so the null pointer alone causes the refusal.
  EXPECT_EQ(object_->GetNoteFont(0, nullptr), E_POINTER);
}

TEST_F(VectorObjectTest, MarkIndexesSetWholeRangesOfMarkCodes) {
  ASSERT_EQ(object_->SetMarkVisibility(103, VARIANT_FALSE), S_OK);
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(object_->GetMarkVisibility(103, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // The index next to it keeps its setting, so the ranges behind 102 and 103 are separate.
  EXPECT_EQ(object_->GetMarkVisibility(102, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // Any non-zero value shows.
  ASSERT_EQ(object_->SetMarkVisibility(103, 1), S_OK);
  EXPECT_EQ(object_->GetMarkVisibility(103, &flag), S_OK);
  // The value 1 comes back as VARIANT_TRUE, which is -1: the getter reports a flag and not the
  // number that was set.
  EXPECT_EQ(flag, VARIANT_TRUE);
}

TEST_F(VectorObjectTest, ObjectColoursAreRgbOnlyAndNameClassEightOn) {
  ASSERT_EQ(object_->SetObjectColor(22, 0x0000FF), S_OK);
  OLE_COLOR color = 0;
  EXPECT_EQ(object_->GetObjectColor(22, &color), S_OK);
  EXPECT_EQ(color, 0x0000FFu);
  // A system colour would reach the renderers as a colour they cannot draw.
  EXPECT_EQ(object_->SetObjectColor(22, 0x80000005), E_INVALIDARG);
  // A refused colour leaves the earlier one in place.
  EXPECT_EQ(object_->GetObjectColor(22, &color), S_OK);
  EXPECT_EQ(color, 0x0000FFu);
}

TEST_F(VectorObjectTest, NoteFontIndexFourIsSlotEightAndSetFontsAreCopies) {
  com::ComPtr<IFont> before;
  ASSERT_EQ(object_->GetNoteFont(4, before.GetAddressOf()), S_OK);
  ASSERT_TRUE(before);
  Bstr name;
  ASSERT_EQ(before->get_Name(name.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(name.View(), u"ＭＳ ゴシック");

  std::u16string face = u"ＭＳ ゴシック";
  // The face is a non-const string because the descriptor takes a mutable pointer. Weight 700 is
  // bold and 128 is the Shift-JIS character set.
  FONTDESC desc{sizeof(FONTDESC), face.data(), {}, 700, 128, TRUE, FALSE, TRUE};
  // CY counts ten-thousandths, so 120000 is 12 points.
  desc.cySize.int64 = 120000;
  com::ComPtr<IFont> given;
  ASSERT_EQ(OleCreateFontIndirect(&desc, IFont::iid, reinterpret_cast<void**>(given.GetAddressOf())), S_OK);
  ASSERT_EQ(object_->SetNoteFont(4, given.Get()), S_OK);
  com::ComPtr<IFont> after;
  ASSERT_EQ(object_->GetNoteFont(4, after.GetAddressOf()), S_OK);
  // A different pointer with equal properties shows a copy, so later changes to the caller's font
  // do not reach the object.
  EXPECT_NE(after.Get(), given.Get());
  CY size{};
  SHORT weight = 0;
  BOOL italic = FALSE, strike = FALSE;
  after->get_Size(&size);
  after->get_Weight(&weight);
  after->get_Italic(&italic);
  after->get_Strikethrough(&strike);
  EXPECT_EQ(size.int64, 120000);
  EXPECT_EQ(weight, 700);
  EXPECT_TRUE(italic);
  EXPECT_TRUE(strike);  // read as "StrikeThrough": names are matched in any case
  EXPECT_EQ(object_->SetNoteFont(0, nullptr), E_POINTER);
}

TEST_F(VectorObjectTest, SiteMustBeALoaderAndCanBeSetAgain) {
  void* site = nullptr;
  EXPECT_EQ(object_->GetSite(IUnknown::iid, &site), E_FAIL);
  // The recorder is a valid COM object but no loader, and is refused when it is set, not at the
  // first request.
  EXPECT_EQ(object_->SetSite(answers_.Get()), E_FAIL);
  ASSERT_EQ(object_->SetSite(nullptr), S_OK);
  Connect();
  // Looking backwards from position 0 makes this a prefix test. The status is left open because
  // what matters here is that the loader was asked.
  EXPECT_EQ(Request(0x1A800 + 256, 0x4400 + 256, 25000).back().rfind("Error(7", 0), 0u);
  EXPECT_EQ(loader_->urls().size(), 1u);
  ASSERT_EQ(object_->SetSite(nullptr), S_OK);
  // Without a site the request fails at once, with no start before the error.
  EXPECT_EQ(Request(0x1A800 + 256, 0x4400 + 256, 25000), (Calls{"Error(7, 0x80004005)"}));
  ASSERT_EQ(object_->SetSite(loader_.Get()), S_OK);
  Request(0x1A800 + 256, 0x4400 + 256, 25000);
  // Two in total: the request without a site added none, and the failed first request was not kept
  // as an answer.
  EXPECT_EQ(loader_->urls().size(), 2u);
}

// A loader that stops answering for its own interface after a number of
// queries: the object's when the site is set, the interface table's when it
// is registered, then the table's for each request.
class FadingLoader : public FakeLoader {
 public:
  explicit FadingLoader(int answers) : answers_(answers) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // The order of the two tests matters: the count goes down only for the loader's own interface,
    // so queries for other interfaces do not use it up.
    if (riid == INetAccessCtrl::iid && answers_-- <= 0) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return FakeLoader::QueryInterface(riid, ppv);
  }

 private:
  int answers_;
};

std::mutex g_boxes_lock;
std::vector<std::u16string> g_boxes;

// Copies the text, since the view need not outlast the call.
void CaptureErrorBox(std::u16string_view text) {
  std::lock_guard<std::mutex> hold(g_boxes_lock);
  g_boxes.emplace_back(text);
}

// Failures of the interface table show their error box through the hook, and
// the object goes on without a loader.
TEST_F(VectorObjectTest, InterfaceTableFailuresShowTheirErrorBoxes) {
  const ErrorBoxHook previous = SetErrorBoxHook(CaptureErrorBox);
  struct Case {
    int answers;
    std::u16string box;
  };
  // With one answer, setting the site uses it up and registration fails. With two, registration
  // succeeds and the fetch for the first request fails.
  const Case cases[] = {
      {1, u"ERROR:\nRegisterInterfaceInGlobal "},
      {2, u"ERROR:\nGetInterfaceFromGlobal "},
  };
  for (const Case& c : cases) {
    g_boxes.clear();
    auto loader = com::Make<FadingLoader>(c.answers);
    // Setting the site succeeds even when registration fails; the failure shows as the box and as
    // the error of the next request.
    ASSERT_EQ(object_->SetSite(loader.Get()), S_OK) << c.answers;
    EXPECT_EQ(Request(0x1A800 + 256, 0x4400 + 256, 25000), (Calls{"Error(7, 0x80004005)"})) << c.answers;
    EXPECT_TRUE(loader->urls().empty());
    std::lock_guard<std::mutex> hold(g_boxes_lock);
    EXPECT_EQ(g_boxes, std::vector<std::u16string>{c.box}) << c.answers;
  }
  object_->SetSite(nullptr);
  // Setting a hook returns the one it replaces, so this both restores the earlier hook and checks
  // that the test's own was still in place.
  EXPECT_EQ(SetErrorBoxHook(previous), CaptureErrorBox);
}

// Tokyo Station's unit at 1:25,000, and the URLs of units of the scales
// drawn from data of twice their scale.
TEST_F(VectorObjectTest, UnitUrlsNameTheDataUnitOfTheDataScale) {
  Connect();
  // Degrees become seconds of arc, then map units: 256 units span 900 seconds of longitude or 600
  // of latitude. This gives x = 143121 and, below, y = 54806.
  const int32_t x = 139.767 * 3600 * 256 / 900;
  const int32_t y = 35.681 * 3600 * 256 / 600;
  struct Case {
    int32_t scale;
    std::string query;  // the column and row inside the mesh follow
  };
  const Case cases[] = {
      {781, "Type=city&MeshCode=533946&ScaleID=1&Xpos="},
      {6250, "Type=base&MeshCode=533946&ScaleID=4&Xpos="},
      {25000, "Type=base&MeshCode=533946&ScaleID=5&Xpos="},
  };
  for (const Case& c : cases) {
    // The unit's side in map units: 32 at 25000, 8 at 6250 and 1 at 781. The added 1 matters at
    // 781, where 781 * 8192 / 6400000 would round down to 0 and the next lines would divide by it.
    const int64_t size = (c.scale + 1) * 8192LL / 6400000;
    // Moves the point down to its unit's corner, counted from the grid origin. At 25000, x is
    // 34577 past the origin, which is 1080 whole units, so the corner is 34560 + 0x1A800 = 143104.
    Request(static_cast<int32_t>(size * ((x - 0x1A800) / size) + 0x1A800),
            static_cast<int32_t>(size * ((y - 0x4400) / size) + 0x4400), c.scale);
    EXPECT_EQ(loader_->urls().back().rfind(kMapUrl + c.query, 0), 0u) << loader_->urls().back();
  }
  // West of the grid origin the mesh key is all zero.
  Request(0x1A800 - 64, 0x4400 + 64, 25000);
  EXPECT_EQ(loader_->urls().back(), std::string(kMapUrl) + "Type=base&MeshCode=0&ScaleID=5&Xpos=0&Ypos=0");
}

TEST_F(VectorObjectTest, DecodedUnitsAreAnsweredFromTheCacheUntilASettingChanges) {
  Connect();
  const int32_t x = 0x1A800 + 0x4000, y = 0x4400 + 0x1000;
  // No reply is set yet: this request fails and serves to learn the URL under which the reply is
  // then stored.
  Request(x, y, 25000);
  const std::string url = loader_->urls().at(0);
  loader_->replies[url] = FakeReply{200, EmptyUnit(), false, false};
  // The last number is 0 because the neighbours have not been decoded.
  EXPECT_EQ(Request(x, y, 25000), (Calls{"Start(7)", "Complete(7, picture, 0)"}));
  // A second request: no loader call, and no start either.
  EXPECT_EQ(Request(x, y, 25000), (Calls{"Complete(7, picture, 0)"}));
  // One call to learn the URL and one that fetched the unit.
  EXPECT_EQ(loader_->urls().size(), 2u);
  // Every setting that changes drawing empties the cache; virtual zoom does not.
  ASSERT_EQ(object_->put_VirtualZoom(VARIANT_FALSE), S_OK);
  Request(x, y, 25000);
  EXPECT_EQ(loader_->urls().size(), 2u);
  ASSERT_EQ(object_->put_MapStyle(7), S_OK);
  EXPECT_EQ(Request(x, y, 25000), (Calls{"Start(7)", "Complete(7, picture, 0)"}));
  EXPECT_EQ(loader_->urls().size(), 3u);
  ASSERT_EQ(object_->SetObjectVisibility(3, VARIANT_FALSE), S_OK);
  Request(x, y, 25000);
  EXPECT_EQ(loader_->urls().size(), 4u);
}

TEST_F(VectorObjectTest, AUnitWhoseNeighboursAreAllDecodedIsComplete) {
  Connect();
  const int32_t x = 0x1A800 + 0x4000, y = 0x4400 + 0x1000;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      // The first request learns the neighbour's URL and the second decodes it. A step of 32 is
      // one unit at this scale.
      Request(x + 32 * dx, y + 32 * dy, 25000);
      loader_->replies[loader_->urls().back()] = FakeReply{200, EmptyUnit(), false, false};
      Request(x + 32 * dx, y + 32 * dy, 25000);
    }
  }
  Request(x, y, 25000);
  loader_->replies[loader_->urls().back()] = FakeReply{200, EmptyUnit(), false, false};
  EXPECT_EQ(Request(x, y, 25000), (Calls{"Start(7)", "Complete(7, picture, 1)"}));
}

TEST_F(VectorObjectTest, LoaderFailuresMapToStatuses) {
  Connect();
  const int32_t x = 0x1A800 + 0x4000, y = 0x4400 + 0x1000;
  Request(x, y, 25000);
  const std::string url = loader_->urls().at(0);
  struct Case {
    const char* name;
    FakeReply reply;
    Calls answer;
  };
  // Only the 404 gives 0x80000000, the status for no data; the other failures give E_FAIL. The
  // start is missing in the last case, where the loader fails before it answers.
  const Case cases[] = {
      {"404: no data", FakeReply{404, {}, false, false}, {"Start(7)", "Error(7, 0x80000000)"}},
      {"500: try again", FakeReply{500, {}, false, false}, {"Start(7)", "Error(7, 0x80004005)"}},
      {"body shorter than the header",
       FakeReply{200, {1, 2, 3, 4, 5}, false, false},
       {"Start(7)", "Error(7, 0x80004005)"}},
      {"missing body (offline, expired)", FakeReply{200, {}, true, false}, {"Start(7)", "Error(7, 0x80004005)"}},
      {"loader fails without answering", FakeReply{200, {}, false, true}, {"Error(7, 0x80004005)"}},
  };
  for (const Case& c : cases) {
    // Replacing the reply under the same URL works because a failure is not cached, so each case
    // reaches the loader again.
    loader_->replies[url] = c.reply;
    EXPECT_EQ(Request(x, y, 25000), c.answer) << c.name;
  }
}

TEST_F(VectorObjectTest, VirtualZoomRetriesCoarserDataWithoutLabels) {
  Connect();
  ASSERT_EQ(object_->put_VirtualZoom(VARIANT_TRUE), S_OK);
  const int32_t x = 0x1A800 + 0x4000, y = 0x4400 + 0x1000;
  // Six tries, one for each doubling of the scale from 1 to 32 times. Each reports its own start,
  // but the error comes once, after the last.
  EXPECT_EQ(Request(x, y, 12500),
            (Calls{"Start(7)", "Start(7)", "Start(7)", "Start(7)", "Start(7)", "Start(7)", "Error(7, 0x80000000)"}));
  const std::vector<std::string> urls = loader_->urls();
  ASSERT_EQ(urls.size(), 6u);
  EXPECT_NE(urls[0].find("ScaleID=4&"), std::string::npos);
  EXPECT_NE(urls[1].find("ScaleID=5&"), std::string::npos);
  EXPECT_NE(urls[5].find("ScaleID=9&"), std::string::npos);  // m = 32
  // Data at twice the scale: drawn larger, and the cached entry answers next time.
  loader_->replies[urls[1]] = FakeReply{200, EmptyUnit(), false, false};
  // The finest data still has no reply, so the first start belongs to that failed try and the
  // second to the coarser data.
  EXPECT_EQ(Request(x, y, 12500), (Calls{"Start(7)", "Start(7)", "Complete(7, picture, 0)"}));
  EXPECT_EQ(Request(x, y, 12500), (Calls{"Complete(7, picture, 0)"}));
  // The coarsest scale has nothing coarser to fall back to.
  EXPECT_EQ(Request(0x1A800, 0x4400, 6400000), (Calls{"Start(7)", "Error(7, 0x80000000)"}));
}

// The main thread changes a setting while a worker waits in the loader: the
// setting does not wait for the transfer.
TEST_F(VectorObjectTest, SettingsDoNotWaitForATransferInProgress) {
  Connect();
  std::promise<void> setting_done;
  // Runs on the worker, inside the loader's request. Because it joins the setting thread there, a
  // setting that waited for the transfer would hang the test instead of failing an expectation.
  loader_->during_request = [&] {
    std::thread main_thread([&] {
      object_->put_MapStyle(1);
      setting_done.set_value();
    });
    main_thread.join();
  };
  std::thread worker([&] { Request(0x1A800 + 0x4000, 0x4400 + 0x1000, 25000); });
  worker.join();
  setting_done.get_future().get();
  LONG style = 0;
  object_->get_MapStyle(&style);
  EXPECT_EQ(style, 1);
}

TEST(VectorAccessCtrlClass, CreatedByProgramIdentifierAnswersItsInterfaces) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Vlr.Geodeck.Core.FenricVectorCtrl", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_VectorAccessCtrl);
  com::ComPtr<IMapRequest> object;
  ASSERT_EQ(com::CreateInstance(clsid, &object, CLSCTX_INPROC_SERVER), S_OK);
  // The set covers both directions: what callers use, and the callback through which the loader
  // answers.
  for (REFIID iid : {INetAccessCtrlCallback::iid, IVectorAccessCtrl::iid, IObjectWithSite::iid,
                     IConnectionPointContainer::iid, IVectorAreaDraw::iid}) {
    com::ComPtr<IUnknown> other;
    EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(other.GetAddressOf())), S_OK);
  }
  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(object.As(&container), S_OK);
  com::ComPtr<IConnectionPoint> point;
  // The object has a connection point container but offers no point for this callback, which is
  // passed with each request instead.
  EXPECT_NE(container->FindConnectionPoint(IMapRequestCallback::iid, point.GetAddressOf()), S_OK);
  // One request counter behind both interfaces.
  com::ComPtr<IVectorAccessCtrl> settings;
  ASSERT_EQ(object.As(&settings), S_OK);
  LONG id = 0;
  EXPECT_EQ(object->GetRequestId(&id), S_OK);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(settings->GetRequestId(&id), S_OK);
  EXPECT_EQ(id, 2);
}

}  // namespace
}  // namespace fenric_vector
