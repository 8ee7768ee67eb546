// The search object as a search page meets it: created by its programmatic
// identifier, called by name through IDispatch, its events answered by a
// sink, and its query posted to a real HTTP server.
#include <TarkelSearch/TarkelSearch.h>
#include <com/activation.h>
#include <com/connection_point.h>
#include <registry/registry.h>
#include <zn_testing/recording_sink.h>
#include <zn_testing/script_call.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "servers.h"

namespace {

using zn_testing::ScriptObject;
using zn_testing::ScriptValue;

// Answers the handshake events as a page does: by setting the results
// while the event runs.
class PageSink : public zn_testing::RecordingSink {
 public:
  // The base class is given the identifier of the event interface, the same one under which the
  // fixture looks up the connection point.
  PageSink() : RecordingSink(DIID__ISearchObjEvents) {}
  // Left empty, it stands for a page that answers nothing; the events are still recorded.
  std::function<void(DISPID)> on_event;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                 UINT* arg) override {
    // The event is recorded before the callback runs, and the callback runs before this returns.
    // The results are therefore set while the search object is still inside its call to the sink,
    // which is when it accepts them.
    const HRESULT hr = RecordingSink::Invoke(id, riid, lcid, flags, params, result, info, arg);
    if (on_event) on_event(id);
    return hr;
  }
};

// Gives a test a fresh search object with a recording sink connected to its events. Registry
// settings and the runtime folder are private to the test, so nothing carries over from the user's
// own setup or from another test.
class SearchObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the object is created, so that its temporary file lands in the test's own folder;
    // the 1 replaces a value already in the environment.
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.SearchObj", &clsid), S_OK);
    com::ComPtr<IDispatch> object;
    ASSERT_EQ(com::CreateInstance(clsid, &object), S_OK);
    search_ = std::make_unique<ScriptObject>(object);
    sink_ = com::Make<PageSink>();
    com::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(object->QueryInterface(IConnectionPointContainer::iid, container.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID__ISearchObjEvents, point_.ReleaseAndGetAddressOf()), S_OK);
    // The cookie is what identifies this connection, and it is needed again to end it.
    ASSERT_EQ(point_->Advise(sink_->GetUnknown(), &cookie_), S_OK);
  }
  void TearDown() override {
    // The connection point is null when SetUp stopped early or when the test has already released
    // it.
    if (point_) point_->Unadvise(cookie_);
  }

  // Calls a method by name and checks its HRESULT. A failed call returns 0, which is also a valid
  // identifier and a valid result, so the HRESULT check is what tells them apart.
  int32_t Call(const char16_t* name, std::vector<ScriptValue> args, HRESULT expected = S_OK) {
    const zn_testing::ScriptResult result = search_->Call(name, std::move(args));
    EXPECT_EQ(result.hr, expected) << std::string(name, name + std::char_traits<char16_t>::length(name)).size();
    return result.hr == S_OK ? result.value.AsInt() : 0;
  }
  // A set holding a name restriction, as the search page builds it.
  int32_t NameSet(const char16_t* name) {
    // The calls build on one another through the numbers they return: the property record goes
    // into a restriction, and the restriction into a set. The set has three slots of which one is
    // filled, so a search has to cope with the empty ones.
    const int32_t property = Call(u"CreatePropertyRestriction", {false, u"Name", u"==", ScriptValue(name)});
    const int32_t restriction = Call(u"CreateRestriction", {u"PR", property});
    const int32_t set = Call(u"CreateRestrictionset", {false, 3});
    EXPECT_EQ(Call(u"RegisterRestrictionset", {set, restriction}), 0);
    return set;
  }
  std::u16string Text(const char16_t* name) { return search_->Get(name).value.AsText(); }
  void AnswerBoth() {
    // The lambda reads search_ when an event arrives, so it still reaches the right object if a
    // test has replaced it. Event 1 asks for the connect result; the other one is answered with
    // the disconnect result.
    sink_->on_event = [this](DISPID id) { search_->Put(id == 1 ? u"ConnectResult" : u"DisconnectResult", 1); };
  }

  // The settings a test writes stay in a registry of its own.
  zn_testing::ScopedRegistryRoot registry_{true};
  // Declared before search_ and so destroyed after it: the object can still remove its temporary
  // file while the folder exists.
  zn_testing::TempDir runtime_;
  std::unique_ptr<ScriptObject> search_;
  com::ComPtr<PageSink> sink_;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

TEST_F(SearchObjectTest, BuildsWithoutPostingAndChecksWhatPagesPass) {
  const int32_t set = NameSet(u"abc");
  // With HTTP_OFF the search succeeds although no one answers the event; the same silence makes an
  // HTTP_ON search return -2.
  EXPECT_EQ(Call(u"Search", {set, u"HTTP_OFF"}), 0);
  EXPECT_EQ(Text(u"QueryString"),
            u"?App=ZendraNet1&SbmtPB=SRCH_NAME&Name=%61%62%63&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX");
  EXPECT_EQ(Text(u"CgiQueryUrl"), u"https://localhost/Zendra/srch-bin/searchspot.cgi" + Text(u"QueryString"));
  ASSERT_EQ(sink_->events().size(), 1u);  // OnPrepareConnect only
  EXPECT_EQ(sink_->events()[0].dispid, 1);

  // What a page passes is checked.
  Call(u"CreatePropertyRestriction", {false, u"Name", u"=~", u"a"}, E_INVALIDARG);
  // The size of a set is checked at both ends, so a page cannot ask for a negative or a huge
  // number of slots.
  Call(u"CreateRestrictionset", {false, -1}, E_INVALIDARG);
  Call(u"CreateRestrictionset", {false, 100000}, E_INVALIDARG);
  Call(u"CreateRestriction", {u"XX", 0}, E_INVALIDARG);
  // No property record has the number 99, so there is nothing for the restriction to refer to.
  Call(u"CreateRestriction", {u"PR", 99}, E_INVALIDARG);
  Call(u"Search", {set, u"HTTP_MAYBE"}, E_INVALIDARG);
  Call(u"Search", {99, u"HTTP_OFF"}, E_INVALIDARG);
  // The largest accepted number of results is 200, which is also the default seen in the query
  // above; zero is accepted.
  EXPECT_EQ(search_->Put(u"RtnNum", 201), E_INVALIDARG);
  EXPECT_EQ(search_->Put(u"RtnNum", 0), S_OK);

  // A set inside itself is refused, directly or through another set.
  const int32_t outer = Call(u"CreateRestrictionset", {false, 2});
  const int32_t outer_as_member = Call(u"CreateRestriction", {u"RS", outer});
  Call(u"RegisterRestrictionset", {outer, outer_as_member}, E_INVALIDARG);
  const int32_t inner = Call(u"CreateRestrictionset", {false, 1});
  // This is allowed because outer does not hold inner yet. The next registration would close the
  // loop from outer to inner and back to outer, so that is the one refused.
  EXPECT_EQ(Call(u"RegisterRestrictionset", {inner, outer_as_member}), 0);
  Call(u"RegisterRestrictionset", {outer, Call(u"CreateRestriction", {u"RS", inner})}, E_INVALIDARG);

  // A full set, and deleted records that restrictions still use.
  const int32_t one = Call(u"CreateRestrictionset", {false, 1});
  // Number 0 is the first property record, made by NameSet at the start of the test.
  const int32_t member = Call(u"CreateRestriction", {u"PR", 0});
  EXPECT_EQ(Call(u"RegisterRestrictionset", {one, member}), 0);
  Call(u"RegisterRestrictionset", {one, member}, E_INVALIDARG);
  // Deleting removes the record from the object's list, so the second attempt returns 1. The
  // restriction made earlier keeps what it needs, and the search over it still succeeds.
  EXPECT_EQ(Call(u"DeletePropertyRestriction", {0}), 0);
  EXPECT_EQ(Call(u"DeletePropertyRestriction", {0}), 1);
  EXPECT_EQ(Call(u"Search", {one, u"HTTP_OFF"}), 0);
}

TEST_F(SearchObjectTest, PostsWithTheHandshakeAndKeepsTheReply) {
  inet_testing::ChildProcess server({ZN_PYTHON, SEARCH_RECORDER}, true);
  // The server reports its port on its first output line, after a five-character prefix.
  const std::string port = server.first_line().substr(5);
  // The port is ASCII digits, so widening it character by character is enough.
  const std::u16string base = u"http://127.0.0.1:" + std::u16string(port.begin(), port.end());
  const int32_t set = NameSet(u"東京");

  // Nobody answers OnPrepareConnect: nothing is sent.
  EXPECT_EQ(Call(u"Search", {set, u"HTTP_ON"}), -2);

  AnswerBoth();
  ASSERT_EQ(search_->Put(u"CgiBaseUrl", (base + u"/srch/ok").c_str()), S_OK);
  EXPECT_EQ(Call(u"Search", {set, u"HTTP_ON"}), 0);
  // The reply describes the request the server received, which lets the test check the body,
  // content type and authorization as they arrived.
  const std::u16string reply = Text(u"ResultXml");
  EXPECT_NE(reply.find(u"<name>東京駅</name>"), std::u16string::npos);
  // The reply is XML, so the body's "&" is read back as "&amp;". The name is sent as ISO-2022-JP:
  // an escape sequence into JIS, the codes 456C and 357E for the two characters, and an escape
  // sequence back to ASCII.
  EXPECT_NE(reply.find(u"<body>?App=ZendraNet1&amp;SbmtPB=SRCH_NAME&amp;Name=%1B%24%42%45%6C%35%7E%1B%28%42&amp;"),
            std::u16string::npos)
      << std::string(reply.begin(), reply.end());
  EXPECT_NE(reply.find(u"<type>application/x-www-form-urlencoded</type>"), std::u16string::npos);
  // The page chose this URL: no credentials go there.
  EXPECT_NE(reply.find(u"<auth>none</auth>"), std::u16string::npos);

  // A reply that is not 2xx: -6 and no result.
  ASSERT_EQ(search_->Put(u"CgiBaseUrl", (base + u"/srch/missing").c_str()), S_OK);
  EXPECT_EQ(Call(u"Search", {set, u"HTTP_ON"}), -6);
  // The successful search before this one left a reply, so the empty text shows that a failed
  // search clears it.
  EXPECT_EQ(Text(u"ResultXml"), u"");

  // The page answers the first event only: -3 replaces the result.
  sink_->on_event = [this](DISPID id) {
    if (id == 1) search_->Put(u"ConnectResult", 1);
  };
  ASSERT_EQ(search_->Put(u"CgiBaseUrl", (base + u"/srch/ok").c_str()), S_OK);
  EXPECT_EQ(Call(u"Search", {set, u"HTTP_ON"}), -3);
  // A result is set once per event: a second answer is refused.
  std::vector<HRESULT> second_answers;
  // The lambda refers to a local vector, so it must not run after the test body ends.
  sink_->on_event = [&](DISPID id) {
    const char16_t* name = id == 1 ? u"ConnectResult" : u"DisconnectResult";
    search_->Put(name, 1);
    second_answers.push_back(search_->Put(name, 5));
  };
  EXPECT_EQ(Call(u"Search", {set, u"HTTP_ON"}), 0);
  // One refused answer for the connect event and one for the disconnect event.
  EXPECT_EQ(second_answers, (std::vector<HRESULT>{E_INVALIDARG, E_INVALIDARG}));
}

// The configured search program gets the Basic authorization, over loopback.
TEST_F(SearchObjectTest, ConfiguredUrlGetsTheCredentials) {
  inet_testing::ChildProcess server({ZN_PYTHON, SEARCH_RECORDER}, true);
  const std::string url = "http://127.0.0.1:" + server.first_line().substr(5) + "/srch/ok";
  HKEY key;
  // SetUp has already created an object by now, so the address is stored first and a second object
  // is created afterwards to pick it up.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velmora Corporation\\ZendraNet\\1.0\\ZUMSearch", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size includes the terminating null, which is part of a REG_SZ value's data.
  ASSERT_EQ(RegSetValueEx(key, "SearchMethod", 0, REG_SZ, reinterpret_cast<const BYTE*>(url.c_str()),
                          static_cast<DWORD>(url.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.SearchObj", &clsid), S_OK);
  com::ComPtr<IDispatch> object;
  ASSERT_EQ(com::CreateInstance(clsid, &object), S_OK);
  search_ = std::make_unique<ScriptObject>(object);
  com::ComPtr<IConnectionPointContainer> container;
  object->QueryInterface(IConnectionPointContainer::iid, container.ReleaseAndGetVoidAddress());
  // point_ and cookie_ still belong to the first object. Its connection is ended before both are
  // overwritten, because TearDown can end only the one they hold then.
  point_->Unadvise(cookie_);
  ASSERT_EQ(container->FindConnectionPoint(DIID__ISearchObjEvents, point_.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(point_->Advise(sink_->GetUnknown(), &cookie_), S_OK);
  AnswerBoth();

  // The text up to the colon is nine bytes, which fill twelve Base64 characters without padding;
  // the password therefore only adds to the end of the same text in the header checked below.
  EXPECT_EQ(Text(u"Authorize"), u"WkVMMVVzZXI6");  // "ZEL1User:"
  ASSERT_EQ(search_->Put(u"AuthorizePassword", u"pw"), S_OK);
  EXPECT_EQ(Call(u"Search", {NameSet(u"a"), u"HTTP_ON"}), 0);
  EXPECT_NE(Text(u"ResultXml").find(u"<auth>Basic WkVMMVVzZXI6cHc=</auth>"), std::u16string::npos);
}

TEST_F(SearchObjectTest, TempFileIsPrivateAndConversionsMapWidths) {
  EXPECT_EQ(Text(u"TempFileFullPath"), u"");
  EXPECT_EQ(Call(u"WriteTempFile", {u"<poix>一</poix>"}), 0);
  const std::u16string path = Text(u"TempFileFullPath");
  EXPECT_EQ(Call(u"WriteTempFile", {u"<poix/>"}), 0);
  EXPECT_EQ(Text(u"TempFileFullPath"), path);  // the same file, rewritten
  // Narrowing character by character is correct only while the path is plain ASCII.
  const std::string native(path.begin(), path.end());
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(std::filesystem::path(native).filename().string().rfind("TarkelSearch", 0), 0u);
  EXPECT_EQ(std::filesystem::path(native).parent_path(), runtime_.path() / "zendranet");
  // The second text is shorter than the first, so a write that did not truncate the file would
  // leave a tail behind and fail here.
  std::stringstream contents;
  contents << std::ifstream(native).rdbuf();
  EXPECT_EQ(contents.str(), "<poix/>");
  struct stat info;
  ASSERT_EQ(stat(native.c_str(), &info), 0);
  // The mask covers the rights of group and others: mode 0600 gives 0 and passes, while 0640 gives
  // 040 and fails.
  EXPECT_EQ(info.st_mode & 077, 0u);

  // A half-width kana and its separate voiced mark become one full-width character, and the space
  // becomes the ideographic space; the next call takes the same text back.
  EXPECT_EQ(search_->Call(u"ConvHalf2Full", {u"ｶﾞｷﾞ abc"}).value.AsText(), u"ガギ　ａｂｃ");
  EXPECT_EQ(search_->Call(u"ConvFull2Half", {u"ガギ　ａｂｃ"}).value.AsText(), u"ｶﾞｷﾞ abc");
  // The conversion limits its input, and 1024 characters are already too many.
  EXPECT_EQ(search_->Call(u"ConvFull2Half", {std::u16string(1024, u'a').c_str()}).hr, E_INVALIDARG);

  // The file goes with the object.
  search_.reset();
  // The connection point is released along with the wrapper, since a remaining reference could
  // keep the object and its file alive. The null pointer also tells TearDown that nothing is left
  // to disconnect.
  point_->Unadvise(cookie_);
  point_ = nullptr;
  EXPECT_FALSE(std::filesystem::exists(native));
}

}  // namespace
