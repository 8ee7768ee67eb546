// Loading skins, item values, resizing window items, and the events sinks
// get (with sinks calling back, and unadvising each other, while told).
#include "skin_fixture.h"

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>

#include <functional>
#include <vector>

namespace tarkel_skin_test {
namespace {

// Records what it is told under its name; runs `on_event` while told.
class Sink : public com::Object<automation::DualImpl<ITarkelSkinEvents>> {
 public:
  Sink(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  std::function<void()> on_event;

  HRESULT OnImageChanged() override {
    log_->push_back(name_ + ": image");
    if (on_event) on_event();
    return E_FAIL;  // ignored
  }
  HRESULT OnLayoutChanged(BSTR owner) override {
    log_->push_back(name_ + ": layout " + kernel::Utf16ToUtf8Lossy(automation::BstrView(owner)));
    if (on_event) on_event();
    return S_OK;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

struct SkinEventsTest : SkinTest {
  std::vector<std::string> log;
  com::ComPtr<IConnectionPoint> point;

  void SetUp() override {
    SkinTest::SetUp();
    com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(skin.Get());
    ASSERT_TRUE(container);
    ASSERT_EQ(container->FindConnectionPoint(ITarkelSkinEvents::iid, point.GetAddressOf()), S_OK);
  }
  com::ComPtr<Sink> Advise(const std::string& name, DWORD* cookie) {
    com::ComPtr<Sink> sink = com::Make<Sink>(name, &log);
    EXPECT_EQ(point->Advise(sink.Get(), cookie), S_OK);
    return sink;
  }
};

const std::string kWindow = Skin(
    "<ObjectItem><ObjectID>Main</ObjectID><Layout>" + Abs("LeftPos", "0") + Abs("TopPos", "0") +
    Abs("RightPos", "300") +
    "<BottomPos Attr=\"Absolute\"/></Layout>"
    "<Window><PartsList>Main.Body, Main.Close</PartsList></Window><Empty></Empty>" +
    Item("Main.Body",
         Abs("LeftPos", "0") + Abs("TopPos", "0") + Rel("RightPos", "Main", "Right") + Abs("BottomPos", "40"),
         "<Picture><Image><Source>\n  body.bmp\n</Source></Image></Picture>") +
    "</ObjectItem>\n" +
    Item("Half", Abs("LeftPos", "1") + Abs("TopPos", "2") + Rel("RightPos", "Half", "Left") + Abs("BottomPos", "4")));

TEST_F(SkinTest, AnswersItemValuesAndLeavesMissingOnesUntouched) {
  ASSERT_EQ(LoadSkin(kWindow), S_OK);
  EXPECT_EQ(Info(u"Main", u"Window/PartsList"), u"Main.Body, Main.Close");
  EXPECT_EQ(Info(u"Main.Body", u"Picture/Image/Source"), u"body.bmp");
  EXPECT_EQ(Info(u"Main", u"Empty"), std::nullopt);
  EXPECT_EQ(Info(u"Main", u"Window/Nothing"), std::nullopt);
  EXPECT_EQ(Info(u"Nothing", u"Window/PartsList"), std::nullopt);
  EXPECT_EQ(Info(u"Main.Body", u"Window/PartsList"), std::nullopt);
  EXPECT_EQ(Info(u"Main", u"Window//PartsList"), std::nullopt);
  EXPECT_EQ(skin->GetInfo(Bstr(u"Main").Get(), Bstr(u"Window/PartsList").Get(), nullptr), E_POINTER);
  EXPECT_EQ(skin->GetRect(Bstr(u"Main").Get(), nullptr), E_POINTER);
  EXPECT_EQ(skin->Resize(Bstr(u"Main").Get(), nullptr), E_POINTER);
  EXPECT_EQ(skin->GetBaseDirectory(nullptr), E_POINTER);
}

TEST_F(SkinTest, LoadsFullLocalPathsAndKeepsTheBaseDirectory) {
  Bstr base;
  EXPECT_EQ(skin->GetBaseDirectory(base.ReleaseAndGetAddressOf()), E_FAIL);
  EXPECT_EQ(Rect(u"Main"), std::nullopt);

  ASSERT_EQ(LoadSkin(kWindow), S_OK);
  ASSERT_EQ(skin->GetBaseDirectory(base.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(base.ToUtf8(), SkinFile().parent_path().string() + "/");
  // "\" separates folders too.
  std::string backslashed = SkinFile().string();
  backslashed[backslashed.rfind('/')] = '\\';
  EXPECT_EQ(skin->Load(Bstr::FromUtf8(backslashed).Get()), S_OK);
  ASSERT_EQ(skin->GetBaseDirectory(base.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(base.ToUtf8(), SkinFile().parent_path().string() + "/");

  // A file that does not parse: E_FAIL, its folder becomes the base
  // directory and nothing of the old skin is left.
  const auto broken = dir.path() / "other" / "broken.xml";
  WriteBytes(broken, "<Skin><ObjectItem>");
  EXPECT_EQ(Load(broken), E_FAIL);
  ASSERT_EQ(skin->GetBaseDirectory(base.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(base.ToUtf8(), broken.parent_path().string() + "/");
  EXPECT_EQ(Rect(u"Main"), std::nullopt);
  EXPECT_EQ(Info(u"Main", u"Window/PartsList"), std::nullopt);

  // A document without items loads; no lookup finds anything in it.
  EXPECT_EQ(LoadSkin("<Skin/>"), S_OK);
  EXPECT_EQ(Rect(u"Main"), std::nullopt);

  for (const char* refused : {"", "default.xml", "Skin/default.xml", "http://127.0.0.1:9/Skin/default.xml"}) {
    EXPECT_EQ(skin->Load(Bstr::FromUtf8(refused).Get()), E_FAIL) << refused;
  }
  const std::string doctype = "<!DOCTYPE Skin [<!ENTITY e SYSTEM 'file://" + SkinFile().string() + "'>]>";
  EXPECT_EQ(LoadSkin(doctype + "<Skin>&e;</Skin>"), E_FAIL);
  EXPECT_EQ(Load(dir.path()), E_FAIL);
}

// A skin file in the Japanese code page, as iconv writes it.
TEST_F(SkinTest, ReadsSkinFilesInTheirDeclaredEncoding) {
  const auto utf8 = SkinFile().parent_path() / "utf8.xml";
  WriteBytes(utf8, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<Skin>" +
                       Item("地図", Abs("LeftPos", "3"), "<Text><Caption>現在地①</Caption></Text>") + "</Skin>");
  zn_testing::RunCommand("iconv -f UTF-8 -t CP932 '" + utf8.string() + "' > '" + SkinFile().string() + "'");
  ASSERT_EQ(Load(SkinFile()), S_OK);
  EXPECT_EQ(Info(u"地図", u"Text/Caption"), u"現在地①");
  EXPECT_EQ(Show(Rect(u"地図")), Show(RECT{3, 0, 3, 0}));
}

TEST_F(SkinEventsTest, ResizeWritesAbsoluteEdgesAndTellsTheSinks) {
  ASSERT_EQ(LoadSkin(kWindow), S_OK);
  DWORD cookie = 0;
  com::ComPtr<Sink> sink = Advise("s", &cookie);
  // The part's right edge follows the window's.
  std::optional<RECT> seen_by_sink;
  sink->on_event = [&] { seen_by_sink = Rect(u"Main.Body"); };
  RECT client{10, 20, 500, 400};
  ASSERT_EQ(skin->Resize(Bstr(u"Main").Get(), &client), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"s: layout Main"}));
  EXPECT_EQ(Show(seen_by_sink), Show(RECT{-10, -20, 490, 20}));
  // The bottom edge has no Value, so it stays as it was (0).
  EXPECT_EQ(Show(Rect(u"Main")), Show(RECT{10, 20, 500, 0}));

  // Parts, missing windows and windows with an edge that is not Absolute are
  // refused and nobody is told; the edges before the refused one are written.
  log.clear();
  RECT other{5, 6, 7, 8};
  EXPECT_EQ(skin->Resize(Bstr(u"Main.Body").Get(), &other), E_FAIL);
  EXPECT_EQ(skin->Resize(Bstr(u"Nothing").Get(), &other), E_FAIL);
  EXPECT_EQ(skin->Resize(Bstr(u"Half").Get(), &other), E_FAIL);
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_EQ(Show(Rect(u"Half")), Show(RECT{5, 6, 0, 4}));

  // Resizing changes the document in memory only.
  ASSERT_EQ(Load(SkinFile()), S_OK);
  EXPECT_EQ(Show(Rect(u"Main")), Show(RECT{0, 0, 300, 0}));
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(SkinEventsTest, TellsSinksInAdviseOrderAndNotThoseUnadvisedMeanwhile) {
  DWORD first = 0, second = 0, third = 0;
  com::ComPtr<Sink> a = Advise("a", &first);
  com::ComPtr<Sink> b = Advise("b", &second);
  com::ComPtr<Sink> c = Advise("c", &third);
  // While told, "a" reads the new skin and takes "b" off.
  std::optional<std::u16string> parts;
  a->on_event = [&] {
    parts = Info(u"Main", u"Window/PartsList");
    point->Unadvise(second);
  };
  ASSERT_EQ(LoadSkin(kWindow), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"a: image", "c: image"}));
  EXPECT_EQ(parts, u"Main.Body, Main.Close");

  // A failed load tells nobody.
  log.clear();
  EXPECT_EQ(Load(dir.path() / "missing.xml"), E_FAIL);
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_EQ(point->Unadvise(second), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(first), S_OK);
  EXPECT_EQ(point->Unadvise(third), S_OK);
}

// Page scripts reach the skin through its dispatch interface.
TEST_F(SkinTest, AnswersByDispatchIdentifier) {
  ASSERT_EQ(LoadSkin(kWindow), S_OK);
  VARIANT args[3];
  for (VARIANT& arg : args) VariantInit(&arg);
  VARIANT data;
  VariantInit(&data);
  Bstr id(u"Main"), path(u"Window/PartsList");
  args[2].vt = VT_BSTR;  // arguments go last first
  args[2].bstrVal = id.Get();
  args[1].vt = VT_BSTR;
  args[1].bstrVal = path.Get();
  args[0].vt = VT_VARIANT | VT_BYREF;
  args[0].pvarVal = &data;
  DISPPARAMS params{args, nullptr, 3, 0};
  ASSERT_EQ(skin->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(data.vt, VT_BSTR);
  EXPECT_EQ(automation::BstrView(data.bstrVal), u"Main.Body, Main.Close");
  VariantClear(&data);
}

}  // namespace
}  // namespace tarkel_skin_test
