#include "box_choice.h"

#include <user/dialog.h>

#include <array>
#include <iterator>

namespace tarkel_helper {
namespace {

struct SetRow {
  UINT flag;
  int buttons;
  std::array<std::u16string_view, 3> parts;
  std::array<int, 3> results;
};

// Indexed by ButtonSet.
constexpr SetRow kSets[] = {
    {MB_ABORTRETRYIGNORE, 3, {u"Stop", u"Retry", u"Ignore"}, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_OK, 1, {u"OK"}, {IDOK, IDCANCEL, 0}},
    {MB_OKCANCEL, 2, {u"OK", u"Cancel"}, {IDOK, IDCANCEL, 0}},
    {MB_RETRYCANCEL, 2, {u"Retry", u"Cancel"}, {IDRETRY, IDCANCEL, 0}},
    {MB_YESNO, 2, {u"Yes", u"No"}, {IDYES, IDNO, 0}},
    {MB_YESNOCANCEL, 3, {u"Yes", u"No", u"Cancel"}, {IDYES, IDNO, IDCANCEL}},
};

// Tested in this order; a mask matches when all its bits are set, so
// 0x30 (exclamation) is tried before its own bits 0x10 and 0x20.
constexpr struct {
  UINT mask;
  WORD icon;
} kIcons[] = {
    {MB_ICONEXCLAMATION, IDI_EXCLAMATION},
    {MB_ICONASTERISK, IDI_ASTERISK},
    {MB_ICONQUESTION, IDI_QUESTION},
    {MB_ICONHAND, IDI_HAND},
};

const SetRow& Row(ButtonSet set) { return kSets[static_cast<int>(set)]; }

}  // namespace

BoxChoice ChooseBox(LONG flags) {
  const UINT bits = static_cast<UINT>(flags);
  BoxChoice choice;
  for (size_t i = 0; i < std::size(kSets); ++i)
    if ((bits & MB_TYPEMASK) == kSets[i].flag) choice.set = static_cast<ButtonSet>(i);
  choice.buttons = Row(choice.set).buttons;
  for (const auto& icon : kIcons)
    if ((bits & icon.mask) == icon.mask) {
      choice.icon = icon.icon;
      break;
    }
  // MB_DEFBUTTON4 (0x300) has the 0x100 bit and so gives the second button.
  choice.default_index = (bits & MB_DEFBUTTON2) ? 1 : (bits & MB_DEFBUTTON3) ? 2 : 0;
  if (choice.default_index >= choice.buttons) choice.default_index = 0;
  choice.layout = (choice.buttons - 1) * 2 + (choice.icon ? 1 : 0);
  return choice;
}

int ResultOf(ButtonSet set, int item) { return item >= 1 && item <= 3 ? Row(set).results[item - 1] : 0; }

std::u16string_view ButtonPart(ButtonSet set, int item) {
  return item >= 1 && item <= Row(set).buttons ? Row(set).parts[item - 1] : std::u16string_view();
}

}  // namespace tarkel_helper
