#include "trust.h"

#include <QUrl>

#include <algorithm>
#include <system_error>

namespace browser {
namespace {

// The full path with links and "." and ".." resolved, no separator at the
// end; empty when it cannot be resolved.
std::filesystem::path Resolved(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error || !resolved.is_absolute()) return std::filesystem::path();
  if (resolved.filename().empty()) resolved = resolved.parent_path();
  return resolved;
}

}  // namespace

bool IsTrustedPage(const QUrl& url, const std::filesystem::path& folder) {
  if (url.scheme() == QStringLiteral("res")) return true;
  if (!url.isLocalFile() || folder.empty() || !url.host().isEmpty()) return false;
  const std::filesystem::path base = Resolved(folder);
  const std::filesystem::path page = Resolved(url.toLocalFile().toStdString());
  if (base.empty() || page.empty()) return false;
  // Inside the folder: the folder's names are the first names of the page.
  const auto [folder_end, rest] = std::mismatch(base.begin(), base.end(), page.begin(), page.end());
  return folder_end == base.end() && rest != page.end();
}

std::string TrustedPrefix(const std::filesystem::path& folder) {
  const std::filesystem::path base = Resolved(folder);
  if (base.empty()) return std::string();
  QString path = QString::fromStdString(base.string());
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace browser
