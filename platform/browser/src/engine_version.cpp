/*
 * Reads the web engine's version as one to three dot-separated numbers, with missing ones left at
 * 0: "6.5" gives 6, 5, 0.
 */
#include <browser/engine_version.h>

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <array>
#include <charconv>

namespace browser {

std::optional<EngineVersion> ParseEngineVersion(std::string_view text) {
  std::array<uint32_t, 3> fields{};
  size_t count = 0;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (count < fields.size()) {
    const auto [next, error] = std::from_chars(at, end, fields[count]);
    if (error != std::errc() || next == at) return std::nullopt;
    ++count;
    at = next;
    if (at == end) return EngineVersion{fields[0], fields[1], fields[2]};
    if (*at != '.') return std::nullopt;
    ++at;
  }
  return std::nullopt;
}

std::optional<EngineVersion> InstalledEngineVersion() {
  const char* version = qWebEngineVersion();
  return version ? ParseEngineVersion(version) : std::nullopt;
}

}  // namespace browser
