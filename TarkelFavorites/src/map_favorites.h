// The favorite places: each is one map shortcut file in the favorites folder,
// titled by its file name, and the component mirrors the folder in a
// position list. The frame's favorite commands (sent by the pages) write,
// rename and delete the files and keep the list in step; after each change
// the frame is told UpdateFavorite so that the pages refresh.
#pragma once

#include <TarkelFavorites/TarkelFavorites.h>
#include <automation/dispatch.h>
#include <com/object.h>
#include <frame_listener/application_listener.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarkel_favorites {

class TarkelMapFavorites
    : public com::Object<automation::DualImpl<IMapFavorites>, frame_listener::ApplicationListenerImpl,
                         frame_listener::ApplicationSiteImpl> {
 public:
  // Creates the list by class identifier; its failure is the component's.
  HRESULT FinalConstruct();

  // IMapFavorites
  HRESULT get_FullPath(BSTR* pVal) override;
  HRESULT put_FullPath(BSTR newVal) override;
  HRESULT Rename(BSTR bstrSrcTitle, BSTR bstrDestTitle) override;
  HRESULT GetPositions(IPositionCollection** pVal) override;

  // IApplicationListener: the favorites act on these three notifications.
  // S_OK when done, S_FALSE when refused (files and list unchanged), an
  // error when a file operation or the list fails.
  HRESULT OnAddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) override;
  HRESULT OnRenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) override;
  HRESULT OnRemoveFavorite(BSTR bstrTitle) override;

 private:
  // One entry per shortcut file of the folder (the extension in any letter
  // case), in name order; only regular files whose titles the commands take
  // count, and unreadable values are 0.
  void LoadFolder();
  // The one-based index of the first entry titled `title`, 0 when none;
  // nullopt when the list cannot be read.
  std::optional<LONG> IndexOf(std::u16string_view title);
  // Tells the frame the list changed; E_FAIL without a frame.
  HRESULT AnnounceChange();

  com::ComPtr<IPositionCollection> positions_;
  std::u16string full_path_;
};

}  // namespace tarkel_favorites
