// The print settings kept from one job to the next: margins in whole
// millimetres (0 before the first load; 0 or less stands for 25 mm) and the
// six header and footer texts, read from and written to the print profile.
#pragma once

#include <interfaces/profiles.h>

#include <string>

#include "print_layout.h"

namespace tarkel_print {

// The texts in the order the page prints them.
enum PrintText { kHeaderLeft, kHeaderCenter, kHeaderRight, kFooterLeft, kFooterCenter, kFooterRight, kTextCount };

struct PrintSettings {
  int margin_left = 0;
  int margin_right = 0;
  int margin_top = 0;
  int margin_bottom = 0;
  std::u16string texts[kTextCount];

  // A property the profile cannot give leaves its setting as it was.
  void Load(IZORPrnProfile* profile);
  void Save(IZORPrnProfile* profile) const;
  // The job's margins in hundredths of millimetres.
  Margins JobMargins() const;
  // Takes the dialog's margins (hundredths of millimetres), truncated to mm.
  void TakeMargins(const Margins& margins);
};

}  // namespace tarkel_print
