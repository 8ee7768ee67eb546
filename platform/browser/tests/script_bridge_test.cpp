// The bridge's requests and replies against a real table-driven object, with
// a recorded page standing in for the web engine.
#include <browser/bridge_protocol.h>
#include <browser/script_bridge.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "bridge_test/test_object.h"

namespace {

using browser::BridgeOp;
using browser::BridgeRequest;
using browser::BridgeValue;
using browser::ParseBridgeRequest;
using ::testing::ElementsAre;

TEST(BridgeRequestTest, ReadsEveryKindOfField) {
  const auto request = ParseBridgeRequest("call!o1!sA*00e9*6771!i-2147483648!d1.5e*002B30!t!f!n!u!j7!s");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->op, BridgeOp::kCall);
  ASSERT_EQ(request->fields.size(), 10u);
  using Kind = BridgeValue::Kind;
  EXPECT_EQ(request->fields[0].kind, Kind::kObject);
  EXPECT_EQ(request->fields[0].integer, 1);
  EXPECT_EQ(request->fields[1].text, u"A\u00e9\u6771");
  EXPECT_EQ(request->fields[2].integer, INT32_MIN);
  EXPECT_EQ(request->fields[3].number, 1.5e30);
  EXPECT_TRUE(request->fields[4].boolean);
  EXPECT_EQ(request->fields[5].kind, Kind::kBool);
  EXPECT_EQ(request->fields[6].kind, Kind::kNull);
  EXPECT_EQ(request->fields[7].kind, Kind::kUndefined);
  EXPECT_EQ(request->fields[8].kind, Kind::kScriptObject);
  EXPECT_EQ(request->fields[9].text, u"");
  // An unpaired surrogate passes as it is.
  EXPECT_EQ(ParseBridgeRequest("ret!s*d800")->fields[0].text, std::u16string(1, u'\xd800'));
  EXPECT_TRUE(std::isnan(ParseBridgeRequest("ret!dNaN")->fields[0].number));
}

TEST(BridgeRequestTest, RefusesMalformedRequests) {
  const char* const bad[] = {
      "",       "GET!o1",           "get!",     "get!!o1",      "get!o",      "get!o1x",   "get!i2147483648",
      "get!i-", "get!i12345678901", "get!s*12", "get!s*12g4",   "get!sa b",   "get!sa%20", "get!tx",
      "get!q1", "ret!d1.5.",        "ret!d",    "ret!dInfinit", "ret!d*4e00", "get!o1!",
  };
  for (const char* text : bad) EXPECT_FALSE(ParseBridgeRequest(text)) << text;
  EXPECT_FALSE(ParseBridgeRequest(std::string(browser::kMaxRequestBytes + 1, 'u')));
  std::string many = "free";
  for (size_t i = 0; i <= browser::kMaxRequestFields; ++i) many += "!o2";
  EXPECT_FALSE(ParseBridgeRequest(many));
}

// Answers calls into the page from a list, and keeps what was sent.
class RecordedPage : public browser::PageCalls {
 public:
  std::optional<BridgeRequest> CallPage(const std::string& message) override {
    sent.push_back(message);
    if (answers.empty()) return std::nullopt;
    auto answer = ParseBridgeRequest(answers.front());
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> sent;
  std::deque<std::string> answers;
};

class ScriptBridgeTest : public ::testing::Test {
 protected:
  ScriptBridgeTest() : bridge_(&page_, nullptr) { bridge_.SetExternal(object_.Get()); }

  std::string Ask(const std::string& request) {
    const auto parsed = ParseBridgeRequest(request);
    EXPECT_TRUE(parsed) << request;
    return parsed ? bridge_.Answer(*parsed) : std::string();
  }

  RecordedPage page_;
  com::ComPtr<browser_test::TestObject> object_ = com::Make<browser_test::TestObject>();
  browser::ScriptBridge bridge_;
};

TEST_F(ScriptBridgeTest, AnswersPropertiesMethodsAndErrors) {
  const struct {
    const char* request;
    const char* reply;
  } cases[] = {
      {"get!o1!sName", R"({"r":"first"})"},
      {"get!o1!snAME", R"({"r":"first"})"},  // names in any case
      {"get!o1!sCount", R"({"r":-7})"},
      {"get!o1!sReady", R"({"r":true})"},
      {"get!o1!sRatio", R"({"r":0.25})"},
      {"get!o1!sAdd", R"({"m":1})"},
      {"call!o1!sadd!i2!d0.5e1", R"({"r":7})"},
      {"call!o1!sAdd!i2", R"({"e":-2147352562,"d":""})"},  // DISP_E_BADPARAMCOUNT
      {"put!o1!sName!s*6771*4eac", R"({"r":{"u":1}})"},
      {"get!o1!sName", R"({"r":"\u6771\u4eac"})"},
      {"call!o1!sFail", R"({"e":-2147024891,"d":""})"},  // E_ACCESSDENIED
      {"get!o1!sNoSuchThing", R"({"e":-2147352570,"d":""})"},
      {"get!o9!sName", R"({"e":-2147024809,"d":""})"},  // no such handle
      {"call!o1!sAdd!i1!o9", R"({"e":-2147024809,"d":""})"},
      {"ret!i1", R"({"e":-2147418113,"d":""})"},            // not a request the bridge answers
      {"new!sSome.Object", R"({"e":-2147024809,"d":""})"},  // no creator
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.request), c.reply) << c.request;
  EXPECT_EQ(object_->name(), u"東京");
}

// A denied member cannot be read in any way or case, only set; the same name
// on an object without the interface stays readable.
TEST_F(ScriptBridgeTest, DeniedMembersAreNotReadable) {
  bridge_.SetDeniedReads({{IBridgeTestObject::iid, u"name"}, {IBridgeTestItems::iid, u"Count"}});
  EXPECT_EQ(Ask("get!o1!sName"), R"({"e":-2147024891,"d":""})");
  EXPECT_EQ(Ask("get!o1!sNAME"), R"({"e":-2147024891,"d":""})");
  EXPECT_EQ(Ask("call!o1!sName"), R"({"e":-2147024891,"d":""})");
  // A name with a NUL in it names no member, not the one before the NUL.
  EXPECT_EQ(Ask("get!o1!sName*0000"), R"({"e":-2147352570,"d":""})");  // DISP_E_UNKNOWNNAME
  EXPECT_EQ(Ask("call!o1!sName*0000x"), R"({"e":-2147352570,"d":""})");
  EXPECT_EQ(Ask("put!o1!sName!sx"), R"({"r":{"u":1}})");
  EXPECT_EQ(Ask("get!o1!sCount"), R"({"r":-7})");
  EXPECT_EQ(object_->name(), u"x");
}

// Handlers attached by name run on the object's events with its arguments,
// until detached, the handle is freed or the document goes.
TEST_F(ScriptBridgeTest, PageFunctionsHandleTheObjectsEvents) {
  bridge_.SetEventInterfaces({&IBridgeTestEvents::dispatch_info()});
  EXPECT_EQ(Ask("advise!o1!sontick!j5"), R"({"r":true})");
  EXPECT_EQ(Ask("advise!o1!sOnTick!j5"), R"({"r":true})");  // once only
  EXPECT_EQ(Ask("advise!o1!sOnTick!j6"), R"({"r":true})");
  EXPECT_EQ(Ask("advise!o1!sOnNothing!j7"), R"({"r":false})");
  EXPECT_EQ(Ask("advise!o1!sOnTick!i7"), R"({"e":-2147024809,"d":""})");
  EXPECT_EQ(Ask("get!o1!sItems"), R"({"r":{"o":2}})");
  EXPECT_EQ(Ask("advise!o2!sOnTick!j5"), R"({"r":false})");  // fires nothing
  EXPECT_EQ(object_->EventSinks(), 1u);
  page_.answers = {"ret!u", "ret!u", "ret!u"};
  object_->Tick(3, u"東京");
  EXPECT_EQ(Ask("unadvise!o1!sONTICK!j5"), R"({"r":true})");
  object_->Tick(4, u"x");
  EXPECT_THAT(page_.sent,
              ElementsAre(R"({"c":5,"n":"","k":1,"a":[3,"\u6771\u4eac"]})",
                          R"({"c":6,"n":"","k":1,"a":[3,"\u6771\u4eac"]})", R"({"c":6,"n":"","k":1,"a":[4,"x"]})"));
  bridge_.NewDocument();
  EXPECT_EQ(object_->EventSinks(), 0u);
}

TEST_F(ScriptBridgeTest, ObjectsBecomeHandlesAndCollectionsEnumerate) {
  EXPECT_EQ(Ask("get!o1!sChild"), R"({"r":{"o":2}})");
  EXPECT_EQ(Ask("get!o2!sName"), R"({"r":"first"})");
  EXPECT_EQ(Ask("call!o1!sIsSelf!o1"), R"({"r":true})");
  EXPECT_EQ(Ask("call!o1!sIsSelf!o2"), R"({"r":false})");
  EXPECT_EQ(Ask("get!o1!sItems"), R"({"r":{"o":3}})");
  EXPECT_EQ(Ask("call!o3!sItem!i1"), R"({"r":42})");
  EXPECT_EQ(Ask("enum!o3"), R"({"r":{"o":4}})");
  EXPECT_EQ(Ask("next!o4"), R"({"r":"\u6771\u4eac"})");
  EXPECT_EQ(Ask("next!o4"), R"({"r":42})");
  EXPECT_EQ(Ask("next!o4"), R"({"r":true})");
  EXPECT_EQ(Ask("next!o4"), R"({"end":1})");
  EXPECT_EQ(Ask("enum!o1"), R"({"e":-2147352573,"d":""})");  // not a collection
  EXPECT_EQ(Ask("next!o3"), R"({"e":-2147024809,"d":""})");  // not an enumerator
  // Freed handles are gone; window.external never goes.
  EXPECT_EQ(Ask("free!o2!o1"), R"({"r":{"u":1}})");
  EXPECT_EQ(Ask("get!o2!sName"), R"({"e":-2147024809,"d":""})");
  EXPECT_EQ(Ask("get!o1!sName"), R"({"r":"first"})");
  // A new document starts from window.external alone.
  bridge_.NewDocument();
  EXPECT_EQ(Ask("get!o3!sCount"), R"({"e":-2147024809,"d":""})");
  EXPECT_EQ(Ask("get!o1!sItems"), R"({"r":{"o":2}})");
}

TEST_F(ScriptBridgeTest, CallsIntoThePageRunTheirMembersInOrder) {
  EXPECT_EQ(Ask("put!o1!sListener!j5"), R"({"r":{"u":1}})");
  page_.answers = {"ret!sheard", "err!sno*0020handler!i-2147352573", "ret!j5", "ret!o1"};
  EXPECT_EQ(Ask("call!o1!sNotify!shello"), R"({"r":"heard"})");
  EXPECT_EQ(Ask("call!o1!sNotify!sagain"), R"({"e":-2147352573,"d":""})");
  // The page's own object and ours come back as what they are.
  EXPECT_EQ(Ask("call!o1!sNotify!sthird"), R"({"r":{"j":5}})");
  EXPECT_EQ(Ask("call!o1!sNotify!sfourth"), R"({"r":{"o":2}})");
  ASSERT_EQ(page_.sent.size(), 4u);
  EXPECT_EQ(page_.sent[0], R"({"c":5,"n":"OnNote","k":1,"a":["hello"]})");
  EXPECT_EQ(page_.sent[1], R"({"c":5,"n":"OnNote","k":1,"a":["again"]})");
  // Once the page is gone, its objects answer E_ABORT without asking it.
  bridge_.NewDocument();
  EXPECT_EQ(Ask("call!o1!sNotify!slate"), R"({"e":-2147467260,"d":""})");
  EXPECT_EQ(page_.sent.size(), 4u);
}

}  // namespace
