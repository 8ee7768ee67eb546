// The search object against the search service stand-in: what a search
// page asks for reaches the stand-in through the real query encoding and
// POST, and the reply names the real place.
#include <TarkelSearch/TarkelSearch.h>
#include <com/activation.h>
#include <com/connection_point.h>
#include <registry/registry.h>
#include <zn_testing/recording_sink.h>
#include <zn_testing/script_call.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "servers.h"

namespace {

using zn_testing::ScriptObject;
using zn_testing::ScriptValue;

// Answers both handshake events as the search page does.
class AnsweringSink : public zn_testing::RecordingSink {
 public:
  AnsweringSink() : RecordingSink(DIID__ISearchObjEvents) {}
  // Not owned. Invoke uses it without a null check, so it has to be set before the sink is
  // connected.
  ScriptObject* search = nullptr;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                 UINT* arg) override {
    // The event is recorded first and then answered before returning, because the search object
    // looks for the answer while the event is still running.
    const HRESULT hr = RecordingSink::Invoke(id, riid, lcid, flags, params, result, info, arg);
    search->Put(id == 1 ? u"ConnectResult" : u"DisconnectResult", 1);
    return hr;
  }
};

// Runs the searches of a page against one service process shared by the whole suite, while the
// object, registry settings and runtime folder are made anew for each test.
class SearchServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Port 0 lets the system choose a free port, so parallel runs do not collide; SetUp reads the
    // chosen one from the first line the process prints.
    server_ = new inet_testing::ChildProcess({ZN_PYTHON, SEARCH_SERVICE, "--port", "0"}, true);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    const std::string url = "http://127.0.0.1:" + server_->first_line().substr(5) + "/Zendra/srch-bin/searchspot.cgi";
    HKEY key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velmora Corporation\\ZendraNet\\1.0\\ZUMSearch", 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Stored before the object is created below, so that the object starts out with the service's
    // address. The size counts the terminating null, as REG_SZ data does.
    ASSERT_EQ(RegSetValueEx(key, "SearchMethod", 0, REG_SZ, reinterpret_cast<const BYTE*>(url.c_str()),
                            static_cast<DWORD>(url.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.SearchObj", &clsid), S_OK);
    com::ComPtr<IDispatch> object;
    ASSERT_EQ(com::CreateInstance(clsid, &object), S_OK);
    search_ = std::make_unique<ScriptObject>(object);
    // Has to come before Advise, since from then on an event may reach the sink and be answered
    // through this pointer.
    sink_->search = search_.get();
    com::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(object->QueryInterface(IConnectionPointContainer::iid, container.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID__ISearchObjEvents, point_.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(point_->Advise(sink_->GetUnknown(), &cookie_), S_OK);
  }
  void TearDown() override {
    // Ends the connection while the object and the sink both still exist; the pointer is null if
    // SetUp stopped before finding the connection point.
    if (point_) point_->Unadvise(cookie_);
  }

  // For calls that are expected to succeed; the returned number is an identifier or a result code,
  // depending on the method.
  int32_t Call(const char16_t* name, std::vector<ScriptValue> args) {
    const zn_testing::ScriptResult result = search_->Call(name, std::move(args));
    EXPECT_EQ(result.hr, S_OK);
    return result.value.AsInt();
  }
  // A set of the restrictions, as the search page builds it.
  int32_t Set(const std::vector<int32_t>& restrictions) {
    // The set gets exactly as many slots as there are restrictions, so the registrations below
    // fill it completely.
    const int32_t set = Call(u"CreateRestrictionset", {false, static_cast<int32_t>(restrictions.size())});
    for (const int32_t restriction : restrictions) EXPECT_EQ(Call(u"RegisterRestrictionset", {set, restriction}), 0);
    return set;
  }
  int32_t Property(const char16_t* name, const char16_t* value) {
    // The inner call runs first and returns the record's number, which the outer call wraps into a
    // restriction that a set can take.
    return Call(u"CreateRestriction", {u"PR", Call(u"CreatePropertyRestriction", {false, name, u"==", value})});
  }
  // The reply of a search posted for the set.
  std::u16string Posted(int32_t set) {
    // The sink answers both events during this call, so the reply is ready to read as soon as it
    // returns.
    EXPECT_EQ(Call(u"Search", {set, u"HTTP_ON"}), 0);
    return search_->Get(u"ResultXml").value.AsText();
  }
  // The first place of a reply: "name|address".
  static std::u16string FirstPlace(const std::u16string& reply) {
    // Returns the text between the first opening tag and the closing tag after it. "<nb>札幌市</nb>"
    // gives 札幌市, and a reply without the tag gives "(none)". The name and the address are looked
    // up separately, so they belong together only if the first place has both.
    const auto field = [&reply](const std::u16string& open, const std::u16string& close) {
      const size_t start = reply.find(open);
      if (start == std::u16string::npos) return std::u16string(u"(none)");
      const size_t from = start + open.size();
      return reply.substr(from, reply.find(close, from) - from);
    };
    return field(u"<nb>", u"</nb>") + u"|" + field(u"<address>", u"</address>");
  }

  // Static because it is started once for the suite and outlives the single fixtures.
  static inline inet_testing::ChildProcess* server_ = nullptr;
  zn_testing::ScopedRegistryRoot registry_{true};
  zn_testing::TempDir runtime_;
  std::unique_ptr<ScriptObject> search_;
  com::ComPtr<AnsweringSink> sink_ = com::Make<AnsweringSink>();
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

TEST_F(SearchServiceTest, EachKindOfSearchFindsTheRealPlace) {
  struct Case {
    std::vector<std::pair<const char16_t*, const char16_t*>> properties;
    std::u16string first;
  };
  // The properties of one row go into the same set without an "or" flag, so a place has to match
  // them all. The last row finds nothing: the search itself still succeeds, and both fields read
  // "(none)".
  const std::vector<Case> cases = {
      {{{u"Name", u"新宿区"}}, u"新宿区|東京都新宿区"},
      {{{u"Name", u"札幌"}}, u"札幌市|北海道札幌市"},
      // Typed with a hyphen and full-width digits; the client sends the digits.
      {{{u"ZipCode", u"１００-０００５"}}, u"丸の内|〒100-0005 東京都千代田区丸の内"},
      // Hiragana and half-width katakana become katakana on the way.
      {{{u"NamePronounce", u"さっぽろ"}}, u"札幌市|北海道札幌市"},
      {{{u"NamePronounce", u"ｼﾝｼﾞｭｸｸ"}}, u"新宿区|東京都新宿区"},
      {{{u"Address", u"千代田区丸の内"}, {u"PrefCode", u"13"}}, u"丸の内|〒100-0005 東京都千代田区丸の内"},
      // A prefecture narrows a name found in many.
      {{{u"Name", u"中央区"}, {u"PrefCode", u"27"}}, u"大阪市中央区|〒539-0000 大阪府大阪市中央区"},
      {{{u"Tel", u"03-1234-5678"}}, u"(none)|(none)"},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> restrictions;
    for (const auto& [name, value] : c.properties) restrictions.push_back(Property(name, value));
    // Posted checks the result code, and the comparison then looks at the place the service put
    // first.
    const std::u16string reply = Posted(Set(restrictions));
    EXPECT_EQ(FirstPlace(reply), c.first) << std::string(reply.begin(), reply.end());
  }
}

TEST_F(SearchServiceTest, AroundTheCentreFindsTheNearestFirst) {
  // Shinjuku ward's office, 3 km around.
  const int32_t around = Call(u"CreateAroundRestriction", {false, 32895372, 128750867, 3000});
  // Latitude comes first in the call above, in 256ths of an arc second: 32895372 is about 35
  // degrees 41 minutes 37 seconds north, and 128750867 about 139 degrees 42 minutes 13 seconds
  // east. The around record is wrapped with the kind AR, where a property uses PR.
  const std::u16string reply = Posted(Set({Call(u"CreateRestriction", {u"AR", around})}));
  EXPECT_EQ(FirstPlace(reply), u"新宿区|東京都新宿区");
  // A neighbouring ward is within the 3000 metres and must be listed, while the city in the next
  // line lies outside; together they show that the radius is applied.
  EXPECT_NE(reply.find(u"<nb>渋谷区</nb>"), std::u16string::npos);
  EXPECT_EQ(reply.find(u"<nb>八王子市</nb>"), std::u16string::npos);
}

}  // namespace
