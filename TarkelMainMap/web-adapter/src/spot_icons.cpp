/*
 * Keeps icon pictures by file path, so that spots naming the same file share one icon handle. Get
 * looks among the kept entries first, then makes room if the list is full, and only then loads. A
 * failed load is kept as well, with icon 0, so the file is not tried again while its entry lasts.
 */
#include <web_adapter/spot_icons.h>

#include <kernel/codepage.h>

#include <algorithm>

namespace web_adapter {
namespace {

com::ComPtr<IPicture> LoadLocalIcon(std::u16string_view path) {
  com::ComPtr<IPicture> picture;
  if (path.empty() || path.front() != u'/') return picture;
  ole::LoadIconPicture(kernel::Utf16ToUtf8Lossy(path), SpotIcons::kIconSize, IPicture::iid,
                       reinterpret_cast<void**>(picture.ReleaseAndGetAddressOf()));
  return picture;
}

}  // namespace

HICON SpotIcons::Get(std::u16string_view path, const InUse& in_use) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
  if (found != entries_.end()) return found->icon;
  if (entries_.size() >= kCapacity && !MakeRoom(in_use)) return 0;
  Entry entry{std::u16string(path), LoadLocalIcon(path), 0};
  OLE_HANDLE handle = 0;
  if (entry.picture && SUCCEEDED(entry.picture->get_Handle(&handle))) entry.icon = handle;
  entries_.push_back(std::move(entry));
  return entries_.back().icon;
}

// Erases the first entry that has no icon or whose icon is not in use. When there is none, Get
// answers 0 without storing the path, so a later call can try again.
bool SpotIcons::MakeRoom(const InUse& in_use) {
  auto unused =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.icon == 0 || !in_use(e.icon); });
  if (unused == entries_.end()) return false;
  entries_.erase(unused);
  return true;
}

}  // namespace web_adapter
