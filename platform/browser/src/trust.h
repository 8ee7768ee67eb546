// Which pages the browser trusts with window.external.
#pragma once

#include <filesystem>
#include <string>

class QUrl;

namespace browser {

// Built-in pages (res:) and files under `folder` (after resolving "..",
// links and percent escapes); nothing else.
bool IsTrustedPage(const QUrl& url, const std::filesystem::path& folder);

// The address prefix of pages under `folder`, as the engine writes it in
// location.href (percent-encoded, ending in '/').
std::string TrustedPrefix(const std::filesystem::path& folder);

}  // namespace browser
