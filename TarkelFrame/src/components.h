// The components the frame creates, in creation order, with the message the
// user sees when one cannot be created. The print and key profiles may be
// missing: a missing key profile means no stored credentials, and the print
// profile is only handed out. Without the user profile (skin, placements) or
// the home profile (home position) the application cannot start.
#pragma once

#include "command_hub.h"

#include <base/guid.h>

#include <array>

namespace tarkel_frame {

struct Component {
  Part part;
  CLSID clsid;
  // Shown when its creation fails, which then stops start-up; null when the
  // application runs without it.
  const char16_t* failure_message;
};

inline constexpr size_t kComponentCount = 19;
extern const std::array<Component, kComponentCount> kComponents;

// The caption of the failure messages.
inline constexpr char16_t kFailureCaption[] = u"システムエラー";

}  // namespace tarkel_frame
