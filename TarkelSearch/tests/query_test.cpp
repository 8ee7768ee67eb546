// The query a search sends, from its restrictions: value encoding against
// Python's codecs, the form text against the cases search pages make.
#include "query_builder.h"
#include "query_value_encoder.h"
#include "reply_merge.h"
#include "restrictions.h"

#include <kernel/codepage.h>
#include <zn_testing/oracle.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarkel_search {
namespace {

// The encoder works on code page 932 bytes, so the cases are written in UTF-16 and converted here;
// value() takes it for granted that the text has a form in that code page.
std::string Cp932(std::u16string_view text) { return kernel::Utf16ToCp932(text).value(); }

TEST(QueryValue, EncodingClassesAsTheServiceTakesThem) {
  struct Case {
    std::u16string value;
    EncodingClass encoding;
    // No value means the encoder refuses the input, which differs from an empty string: 東京abc as
    // katakana is accepted and leaves nothing to send.
    std::optional<std::string> encoded;
  };
  // The rows fix what a class drops, converts or pads. A dialled number loses its hyphens and has
  // its digits escaped, so 03 becomes %30%33, while a digits-only value is narrowed and left
  // unescaped. Two-digit values are padded on the left, so 7 gives 07 and an empty value gives 00.
  // The last two rows hold the length limit from both sides: 259 bytes pass and 260 are refused.
  const Case cases[] = {
      {u"abc", kPerCharacterFullWidth, "%61%62%63"},                      // ASCII stays single
      {u"ｶﾞ", kPerCharacterFullWidth, "%1B%24%42%25%2B%21%2B%1B%28%42"},  // カ゛, one at a time
      {u"03-1234-5678", kDialDigits, "%30%33%31%32%33%34%35%36%37%38"},
      {u"＊０３＃", kDialDigits, "%2A%30%33%23"},
      {u"１００－０００５", kDigitsOnly, "1000005"},
      {u"7", kAtLeastTwoDigits, "07"},
      {u"13", kAtLeastTwoDigits, "13"},
      {u"", kAtLeastTwoDigits, "00"},
      {u"ab c", kHalfWidth, "ab%20c"},
      {u"とうきょうタワー", kKatakanaOnly, "%1B%24%42%25%48%25%26%25%2D%25%67%25%26%25%3F%25%6F%21%3C%1B%28%42"},
      {u"東京abc", kKatakanaOnly, ""},  // neither kanji nor ASCII are katakana
      {std::u16string(260, u'a'), kHalfWidth, std::nullopt},
      {std::u16string(259, u'a'), kHalfWidth, std::string(259, 'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeQueryValue(Cp932(c.value), c.encoding), c.encoded) << kernel::Utf16ToUtf8(c.value).value();
  }
}

// Names in kanji and kana through ISO-2022-JP and escaping, as Python's
// codecs write them.
TEST(QueryValue, JisTextAgreesWithPythonsCodecs) {
  const std::vector<std::string> names = {"東京都", "新宿区西新宿", "札幌", "あいう漢字ABC", "〒100"};
  const std::vector<std::string> expected = zn_testing::AskOracle(std::string(ZN_PYTHON) + " " + ISO2022_ORACLE, names);
  // A fatal check, because the loop below indexes both lists with the same i.
  ASSERT_EQ(expected.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // The class that keeps letters and digits unescaped, as Python's quote.
    const std::string ours = EncodeQueryValue(Cp932(kernel::Utf8ToUtf16(names[i]).value()), kHalfWidth).value();
    EXPECT_EQ(ours, expected[i]) << names[i];
  }
  // A character with no JIS X 0208 code (user-defined area) is left out.
  EXPECT_EQ(ShiftJisToIso2022Jp("a\xF0\x40"
                                "b"),
            "ab");
  // With true the unreserved marks stay as they are, but the percent sign is still escaped to %25,
  // or the receiver would read it as the start of an escape.
  EXPECT_EQ(PercentEscape("a-_.~%", true), "a-_.~%25");
}

// Restrictions as a page makes them.
struct Fixture {
  // Keeps the restrictions alive while the cases hold plain pointers to them. When the vector
  // grows it moves the shared pointers and not the restrictions, so pointers handed out earlier
  // stay valid.
  std::vector<std::shared_ptr<Restriction>> owned;
  const Restriction* Property(const std::string& name, const std::string& value, Operator op = Operator::Equal,
                              bool or_flag = false) {
    owned.push_back(
        std::make_shared<Restriction>(Restriction{Kind::Property, PropertyRecord{or_flag, name, op, value}}));
    return owned.back().get();
  }
  // Longitude comes first. Both angles are in 256ths of an arc second: 128761088 / 256 is 502973
  // seconds, which is 139 degrees 42 minutes 53 seconds and appears in the query as E139.42.53.0.
  const Restriction* Around(int32_t longitude, int32_t latitude, uint32_t radius) {
    owned.push_back(
        std::make_shared<Restriction>(Restriction{Kind::Around, AroundRecord{false, longitude, latitude, radius}}));
    return owned.back().get();
  }
};

TEST(Query, FormTextOfTheCasesPagesMake) {
  Fixture f;
  const QuerySettings settings{200, "ZUM_ALL"};
  struct Case {
    const char* name;
    // Plain pointers into the fixture, so the fixture has to outlive the cases.
    Conjunction members;
    bool failed;
    std::string text;
  };
  // A negative angle changes the letter and not the digits: -15360 / 256 is -60 seconds, sent as
  // S0.1.0.0. The radius is divided by 1000, so 1500 is sent as 1.5. A place needs both
  // coordinates, so a longitude alone adds no MAP. When no restriction yields anything to send,
  // the text is empty and even the settings are left out.
  const Case cases[] = {
      {"name and prefecture",
       {f.Property("Name", "abc"), f.Property("PrefCode", "1")},
       false,
       "SbmtPB=SRCH_NAME&Name=%61%62%63&PrfCd=01&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX"},
      {"a short postal code", {f.Property("ZipCode", "123")}, true, ""},
      {"around",
       {f.Property("name", "a"), f.Around(128761088, 32836352, 1500)},
       false,
       "SbmtPB=SRCH_NAME&Name=%61&MAP=E139.42.53.0N35.37.47.0&Radius=1.5&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX"},
      {"around alone still sends its place",
       {f.Around(-256, -15360, 0)},
       false,
       "MAP=W0.0.1.0S0.1.0.0&Radius=0.0&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX"},
      {"longitude without latitude",
       {f.Property("Tel", "03-1234"), f.Property("Longitude", " -921600")},
       false,
       "SbmtPB=SRCH_TEL&Tel=%30%33%31%32%33%34&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX"},
      {"both as properties",
       {f.Property("Latitude", "256"), f.Property("Longitude", "921600")},
       false,
       "MAP=E1.0.0.0N0.0.1.0&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX"},
      {"an unsent comparison still uses up the first key",
       {f.Property("Name", "a", Operator::Less), f.Property("Address", "b")},
       false,
       "Address=%62&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX"},
      {"own output form",
       {f.Property("Name", "a"), f.Property("OutForm", "XML")},
       false,
       "SbmtPB=SRCH_NAME&Name=%61&OutForm=%58%4D%4C&RtnNum=200&DataSrc=ZUM_ALL"},
      {"genre codes lose trailing zeros",
       {f.Property("Name", "a"), f.Property("Genre", "12340000")},
       false,
       "SbmtPB=SRCH_NAME&Name=%61&Genre=1234&RtnNum=200&DataSrc=ZUM_ALL&OutForm=POIX"},
      {"unknown names are ignored", {f.Property("Colour", "red")}, false, ""},
      {"an empty first key", {f.Property("Tel", "abc")}, true, ""},
  };
  for (const Case& c : cases) {
    const BuiltQuery built = BuildQuery(c.members, settings);
    EXPECT_EQ(built.failed, c.failed) << c.name;
    // The text is compared where the build should succeed; the rows that fail carry an empty
    // placeholder.
    if (!c.failed) {
      EXPECT_EQ(built.text, c.text) << c.name;
    }
  }
}

// Wraps the members in a set restriction. The slots sit behind a shared pointer, so copies of the
// restriction refer to the same slots, and a null member stands for an empty slot.
std::shared_ptr<Restriction> SetOf(std::vector<std::shared_ptr<const Restriction>> members, bool or_flag = false) {
  SetRecord set{or_flag, std::make_shared<MemberSlots>(std::move(members))};
  return std::make_shared<Restriction>(Restriction{Kind::Set, set});
}

TEST(Query, OrFlagsSplitTheSearchIntoAlternatives) {
  Fixture f;
  const auto a = f.owned.emplace_back(std::make_shared<Restriction>(*f.Property("Name", "a")));
  // The flag on b joins it to the member before it, so the pair reads as a or b; pref has no flag
  // and therefore applies to both alternatives.
  const auto b = std::make_shared<Restriction>(*f.Property("Name", "b", Operator::Equal, true));
  const auto pref = std::make_shared<Restriction>(*f.Property("PrefCode", "13"));
  const auto inner = SetOf({a, b});                  // a or b
  const auto outer = SetOf({inner, nullptr, pref});  // (a or b) and 13, an empty slot skipped
  // The 16 is the largest number of alternatives accepted; beyond it the result is empty, as the
  // five pairs below show.
  const auto alternatives = Alternatives(std::get<SetRecord>(outer->record), 16);
  ASSERT_TRUE(alternatives);
  ASSERT_EQ(alternatives->size(), 2u);
  const QuerySettings settings{10, "X"};
  // The alternatives keep the order of the members: a first, then b, both narrowed by prefecture
  // 13.
  EXPECT_EQ(BuildQuery((*alternatives)[0], settings).text,
            "SbmtPB=SRCH_NAME&Name=%61&PrfCd=13&RtnNum=10&DataSrc=X&OutForm=POIX");
  EXPECT_EQ(BuildQuery((*alternatives)[1], settings).text,
            "SbmtPB=SRCH_NAME&Name=%62&PrfCd=13&RtnNum=10&DataSrc=X&OutForm=POIX");

  // Five "or" pairs multiplied out are 32 queries: too many.
  std::vector<std::shared_ptr<const Restriction>> pairs;
  for (int i = 0; i < 5; ++i) pairs.push_back(SetOf({a, b}));
  EXPECT_FALSE(Alternatives(std::get<SetRecord>(SetOf(pairs)->record), 16));
  // An empty set is one empty query.
  EXPECT_EQ(Alternatives(std::get<SetRecord>(SetOf({})->record), 16)->size(), 1u);
}

TEST(Query, ASetNeverContainsItself) {
  const auto set = SetOf({nullptr, nullptr});
  const auto holder = SetOf({set});  // holds the set
  // A set is recognised by the address of its slots and not by its wrapper, since several
  // restrictions can wrap the same set.
  const MemberSlots* slots = std::get<SetRecord>(set->record).slots.get();
  EXPECT_TRUE(WouldContain(*set, slots));     // the set's own wrapper
  EXPECT_TRUE(WouldContain(*holder, slots));  // a set holding it
  EXPECT_FALSE(WouldContain(*SetOf({}), slots));
}

TEST(ReplyMerge, AddsTheLaterRepliesElementsToTheFirstRoot) {
  // The comment before the root and the ">" inside the quoted attribute are there on purpose: a
  // merge that took the first "<" or the first ">" for the root tag would cut the text in the
  // wrong place.
  const std::string first = "<?xml version=\"1.0\"?>\n<!-- a -->\n<poix a=\">\"><poi>1</poi></poix>\n";
  const std::string second = "<poix><poi>2</poi><poi>3</poi></poix>";
  // The declaration, the root's attributes and the final newline come from the first reply; of the
  // second, what lies between its root tags is inserted before the first root's end tag.
  EXPECT_EQ(MergeReplies({first, second}),
            "<?xml version=\"1.0\"?>\n<!-- a -->\n<poix a=\">\"><poi>1</poi><poi>2</poi><poi>3</poi></poix>\n");
  EXPECT_EQ(MergeReplies({"just text"}), "just text");  // one reply is taken as it is
  EXPECT_FALSE(MergeReplies({first, "no root"}));
  // A self-closing first root has no end tag to insert before, so the merge is refused.
  EXPECT_FALSE(MergeReplies({"<poix/>", second}));
}

}  // namespace
}  // namespace tarkel_search
