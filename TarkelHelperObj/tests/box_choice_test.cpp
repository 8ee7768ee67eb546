// Flag words to button sets, icons, default buttons and layouts, and what
// each button answers.
#include "../src/box_choice.h"

#include <user/dialog.h>

#include <gtest/gtest.h>

namespace {

using tarkel_helper::BoxChoice;
using tarkel_helper::ButtonSet;
using tarkel_helper::ChooseBox;

// Each row gives a flag word and the whole choice expected from it, so a case also shows that one
// group of bits does not disturb the others.
TEST(BoxChoiceTest, FlagWordsChooseSetIconDefaultAndLayout) {
  struct Case {
    LONG flags;
    ButtonSet set;
    // default_index counts from 0, while dialog items count from 1.
    int buttons, default_index;
    WORD icon;
    // Two for each button after the first, plus one for an icon: three buttons with an icon give 2
    // * 2 + 1 = 5.
    int layout;
  };
  using enum ButtonSet;
  // In the last row 0x134 splits into 0x4 for Yes/No, 0x30 for the exclamation icon and 0x100 for
  // the second button.
  const Case cases[] = {
      {MB_OK, Ok, 1, 0, 0, 0},
      {MB_OK | MB_ICONEXCLAMATION, Ok, 1, 0, tarkel_helper::IDI_EXCLAMATION, 1},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, YesNo, 2, 1, tarkel_helper::IDI_QUESTION, 3},
      {MB_OKCANCEL | MB_DEFBUTTON3, OkCancel, 2, 0, 0, 2},  // no third button: the first
      {MB_OK | MB_DEFBUTTON2, Ok, 1, 0, 0, 0},
      {6, Ok, 1, 0, 0, 0},  // no such set: one OK button
      {0xF, Ok, 1, 0, 0, 0},
      {MB_RETRYCANCEL | MB_ICONHAND, RetryCancel, 2, 0, tarkel_helper::IDI_HAND, 3},
      {0x50, Ok, 1, 0, tarkel_helper::IDI_ASTERISK, 1},     // 0x40 before 0x10
      {0x70, Ok, 1, 0, tarkel_helper::IDI_EXCLAMATION, 1},  // 0x30 first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, AbortRetryIgnore, 3, 2, 0, 4},
      {MB_YESNOCANCEL | 0x300, YesNoCancel, 3, 1, 0, 4},  // DEFBUTTON4 has the DEFBUTTON2 bit
      {MB_YESNOCANCEL | MB_ICONASTERISK, YesNoCancel, 3, 0, tarkel_helper::IDI_ASTERISK, 5},
      {0x7FFF0134, YesNo, 2, 1, tarkel_helper::IDI_EXCLAMATION, 3},  // high bits ignored
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the checks below are shared by all rows.
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    const BoxChoice choice = ChooseBox(c.flags);
    EXPECT_EQ(choice.set, c.set);
    EXPECT_EQ(choice.buttons, c.buttons);
    EXPECT_EQ(choice.default_index, c.default_index);
    EXPECT_EQ(choice.icon, c.icon);
    EXPECT_EQ(choice.layout, c.layout);
  }
}

TEST(BoxChoiceTest, EachItemAnswersItsSetsResultAndNamesItsSkinPart) {
  struct Case {
    ButtonSet set;
    // A result does not imply a button: item 2 of the OK set answers IDCANCEL but has an empty
    // part name.
    std::array<int, 3> results;  // items 1, 2 (also Esc), 3
    std::array<std::u16string_view, 3> parts;
  };
  using enum ButtonSet;
  const Case cases[] = {
      {AbortRetryIgnore, {IDABORT, IDRETRY, IDIGNORE}, {u"Stop", u"Retry", u"Ignore"}},
      {Ok, {IDOK, IDCANCEL, 0}, {u"OK", u"", u""}},
      {OkCancel, {IDOK, IDCANCEL, 0}, {u"OK", u"Cancel", u""}},
      {RetryCancel, {IDRETRY, IDCANCEL, 0}, {u"Retry", u"Cancel", u""}},
      {YesNo, {IDYES, IDNO, 0}, {u"Yes", u"No", u""}},
      {YesNoCancel, {IDYES, IDNO, IDCANCEL}, {u"Yes", u"No", u"Cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.set));
    // Runs to 3 even for smaller sets, so the items they lack are checked too.
    for (int item = 1; item <= 3; ++item) {
      EXPECT_EQ(tarkel_helper::ResultOf(c.set, item), c.results[item - 1]) << item;
      EXPECT_EQ(tarkel_helper::ButtonPart(c.set, item), c.parts[item - 1]) << item;
    }
    // Items 0 and 4 lie just outside the three results and must give 0, which the dialog takes as
    // no answer.
    EXPECT_EQ(tarkel_helper::ResultOf(c.set, 0), 0);
    EXPECT_EQ(tarkel_helper::ResultOf(c.set, 4), 0);
  }
}

}  // namespace
