// The web engine check made before anything else: the program needs an engine
// of at least version 5.0.0.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace zennet {

struct BrowserVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

// Answers the installed engine's version; nothing when it is missing or
// does not answer.
using BrowserVersionProbe = std::function<std::optional<BrowserVersion>()>;

// True when the version is at least 5.0.0, compared field by field as
// unsigned numbers (a larger major passes whatever follows); a missing
// version fails.
bool BrowserVersionSupported(const std::optional<BrowserVersion>& version);

// What the user is told when the check fails.
inline constexpr char16_t kBrowserUnsupportedText[] = u"このバージョンのInternet Explorerには対応しておりません";
inline constexpr char16_t kProgramCaption[] = u"Velmora ZendraNet";

}  // namespace zennet
