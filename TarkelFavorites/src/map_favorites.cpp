#include "map_favorites.h"

#include "favorite_path.h"

#include <TarkelPosition/TarkelPosition.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/guarded.h>
#include <kernel/error.h>
#include <kernel/file.h>
#include <map_shortcut/map_shortcut.h>

#include <filesystem>

namespace tarkel_favorites {
namespace {

using automation::Bstr;
using automation::BstrView;

// A favorite's file: a regular file with no attribute but ARCHIVE or NORMAL
// (read-only, hidden and system files are left alone).
bool IsChangeableShortcut(const std::string& path) {
  DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

HRESULT TarkelMapFavorites::FinalConstruct() {
  return com::CreateInstance(CLSID_PositionCollection, &positions_, CLSCTX_ALL);
}

HRESULT TarkelMapFavorites::get_FullPath(BSTR* pVal) { return automation::CopyTextOut(full_path_, pVal); }

HRESULT TarkelMapFavorites::put_FullPath(BSTR newVal) {
  return com::Guarded([&] {
    full_path_ = BstrView(newVal);
    if (!full_path_.empty()) {
      positions_->RemoveAll();
      LoadFolder();
    }
    return S_OK;
  });
}

void TarkelMapFavorites::LoadFolder() {
  std::optional<std::string> folder = FavoritesFolder(full_path_);
  if (!folder) return;
  DWORD attributes = GetFileAttributes(folder->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((*folder + "/*.llx").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  Bstr no_image;
  do {
    const std::string path = *folder + "/" + found.cFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    // Only titles the commands take are listed, so that every entry can be
    // renamed and removed again: a name that is not valid text, holds ":"
    // or "\", or makes too long a path is left out.
    std::optional<std::u16string> title = FavoriteTitle(found.cFileName);
    if (!title || !FavoritePath(full_path_, *title)) continue;
    map_shortcut::Fields fields = map_shortcut::Read(path).value_or(map_shortcut::Fields{});
    positions_->Add(fields.longitude.value_or(0), fields.latitude.value_or(0), fields.real_scale.value_or(0),
                    Bstr(*title).Get(), no_image.Get());
  } while (FindNextFile(find, &found));
  FindClose(find);
}

std::optional<LONG> TarkelMapFavorites::IndexOf(std::u16string_view title) {
  LONG count = 0;
  if (FAILED(positions_->get_Count(&count))) return std::nullopt;
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<IPositionItem> item;
    Bstr item_title;
    if (FAILED(positions_->get_Item(i, item.GetAddressOf())) ||
        FAILED(item->get_Title(item_title.ReleaseAndGetAddressOf())))
      return std::nullopt;
    if (item_title.View() == title) return i;
  }
  return 0;
}

HRESULT TarkelMapFavorites::Rename(BSTR bstrSrcTitle, BSTR bstrDestTitle) {
  return com::Guarded([&] {
    std::optional<LONG> index = IndexOf(BstrView(bstrSrcTitle));
    if (!index) return E_FAIL;
    if (*index == 0) return S_OK;
    com::ComPtr<IPositionItem> item;
    HRESULT hr = positions_->get_Item(*index, item.GetAddressOf());
    if (FAILED(hr)) return hr;
    return item->put_Title(bstrDestTitle);
  });
}

HRESULT TarkelMapFavorites::GetPositions(IPositionCollection** pVal) {
  if (!pVal) return E_POINTER;
  return positions_.CopyTo(pVal);
}

HRESULT TarkelMapFavorites::AnnounceChange() {
  com::ComPtr<IApplicationCommand> frame = Frame();
  if (!frame) return E_FAIL;
  // Pages refresh their lists; they may call back into the favorites.
  frame->UpdateFavorite();
  return S_OK;
}

HRESULT TarkelMapFavorites::OnAddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  return com::Guarded([&] {
    // A title the listing shows, in whatever letter case its extension has,
    // gets no second file.
    std::optional<std::string> path = FavoritePath(full_path_, BstrView(bstrTitle));
    if (!path || FindFavoriteFile(full_path_, BstrView(bstrTitle))) return S_FALSE;
    HRESULT hr = map_shortcut::WriteNew(*path, {lLongitude, lLatitude, lRealScale});
    // A file that appeared since the check is left alone, as a refusal.
    if (hr == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) return S_FALSE;
    if (FAILED(hr)) return hr;
    Bstr no_image;
    hr = positions_->Add(lLongitude, lLatitude, lRealScale, bstrTitle, no_image.Get());
    if (FAILED(hr)) return hr;
    HRESULT announced = AnnounceChange();
    return FAILED(announced) ? announced : hr;
  });
}

HRESULT TarkelMapFavorites::OnRenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) {
  return com::Guarded([&] {
    std::optional<std::string> source = FindFavoriteFile(full_path_, BstrView(bstrSrcTitle));
    std::optional<std::string> destination = FavoritePath(full_path_, BstrView(bstrDestTitle));
    if (!source || !destination) return S_FALSE;
    if (!IsChangeableShortcut(*source) || FindFavoriteFile(full_path_, BstrView(bstrDestTitle))) return S_FALSE;
    // The move never replaces a destination, even one that appeared since.
    if (!MoveFile(source->c_str(), destination->c_str())) return E_FAIL;
    HRESULT hr = Rename(bstrSrcTitle, bstrDestTitle);
    if (FAILED(hr)) return hr;
    HRESULT announced = AnnounceChange();
    return FAILED(announced) ? announced : hr;
  });
}

HRESULT TarkelMapFavorites::OnRemoveFavorite(BSTR bstrTitle) {
  return com::Guarded([&] {
    std::optional<std::string> path = FindFavoriteFile(full_path_, BstrView(bstrTitle));
    if (!path || !IsChangeableShortcut(*path)) return S_FALSE;
    if (!DeleteFile(path->c_str())) return E_FAIL;
    std::optional<LONG> index = IndexOf(BstrView(bstrTitle));
    if (index && *index > 0) positions_->Remove(*index);
    return AnnounceChange();
  });
}

}  // namespace tarkel_favorites
