// The version of the web engine the view runs on, for the program's check
// at start.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace browser {

struct EngineVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

// "6.4.2" or "6.4": one to three decimal numbers joined by dots, the missing
// ones 0; nothing for any other text or a number beyond 32 bits.
std::optional<EngineVersion> ParseEngineVersion(std::string_view text);

// The linked engine's version; nothing when it does not tell one.
std::optional<EngineVersion> InstalledEngineVersion();

}  // namespace browser
