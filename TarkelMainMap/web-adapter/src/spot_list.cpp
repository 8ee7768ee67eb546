/*
 * Turns position collections into icon objects on the overlay control and takes them off again by
 * count. Add and Remove walk a collection, look up each item's identity and then change its count,
 * show it or delete it; the window is redrawn once, after the last item. The icon cache asks back
 * through a callback which icons the listed spots use, so an entry must stay in the list as long
 * as its object is drawn.
 */
#include <web_adapter/spot_list.h>

#include <interfaces/positions.h>

#include <automation/bstr.h>

#include <algorithm>

namespace web_adapter {
namespace {

// Icons sit 10 pixels right of and 9 above their place, 32 x 32 (size 2), in
// front of the other objects (order 3, relative to none), drawn from icons
// the list keeps (not destroyed with the object).
constexpr LONG kIconOffsetX = 10;
constexpr LONG kIconOffsetY = -9;
constexpr LONG kIconSize32 = 2;
constexpr SHORT kFrontOrder = 3;
constexpr LONG kNoTarget = -1;

// Calls `visit` with each item of the collection (one-based) and its identity.
template <class F>
void ForEachItem(IPositionCollection* collection, F&& visit) {
  LONG count = 0;
  collection->get_Count(&count);
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<IPositionItem> item;
    // An item that cannot be read is skipped, and the ones after it are still visited.
    if (FAILED(collection->get_Item(i, item.GetAddressOf())) || !item) continue;
    // COM gives the same IUnknown pointer for an object whichever interface is asked, so plain
    // pointer comparison is enough to recognise an item.
    com::ComPtr<IUnknown> identity = com::QueryTo<IUnknown>(item.Get());
    visit(item.Get(), std::move(identity));
  }
}

}  // namespace

std::vector<SpotList::Spot>::iterator SpotList::Find(IUnknown* identity) {
  return std::find_if(spots_.begin(), spots_.end(), [&](const Spot& s) { return s.item.Get() == identity; });
}

LONG SpotList::CountOf(IUnknown* item) const {
  com::ComPtr<IUnknown> identity = com::QueryTo<IUnknown>(item);
  auto found = std::find_if(spots_.begin(), spots_.end(), [&](const Spot& s) { return s.item == identity; });
  return found == spots_.end() ? 0 : found->count;
}

void SpotList::Show(IPositionItem* item, com::ComPtr<IUnknown> identity) {
  LONG longitude = 0;
  LONG latitude = 0;
  automation::Bstr title;
  automation::Bstr image_file;
  item->get_Longitude(&longitude);
  item->get_Latitude(&latitude);
  item->get_Title(title.ReleaseAndGetAddressOf());
  item->get_ImageFile(image_file.ReleaseAndGetAddressOf());
  // The new spot is not in the list yet, so the callback sees only the icons of spots shown
  // earlier.
  HICON icon = icons_.Get(image_file.View(), [this](HICON shown) {
    return std::any_of(spots_.begin(), spots_.end(), [&](const Spot& s) { return s.icon == shown; });
  });
  // Without an overlay control the spot is still listed, with object -1, so its count works as
  // usual.
  LONG object = -1;
  if (INetGlyphCtrl* overlay = host_.Overlay()) {
    overlay->AddIcon(longitude, latitude, static_cast<LONG>(icon), kIconSize32, VARIANT_FALSE, kFrontOrder, kNoTarget,
                     title.Get(), &object);
  }
  spots_.push_back(Spot{std::move(identity), object, 1, icon});
}

HRESULT SpotList::Add(IDispatch* spots) {
  com::ComPtr<IPositionCollection> collection = com::QueryTo<IPositionCollection>(spots);
  if (!collection) return E_FAIL;
  // The offsets are state of the control and no arguments of AddIcon, so they must be set before
  // the first Show.
  if (INetGlyphCtrl* overlay = host_.Overlay()) {
    overlay->put_XOffset(kIconOffsetX);
    overlay->put_YOffset(kIconOffsetY);
  }
  ForEachItem(collection.Get(), [&](IPositionItem* item, com::ComPtr<IUnknown> identity) {
    auto found = Find(identity.Get());
    if (found != spots_.end()) {
      ++found->count;
    } else {
      Show(item, std::move(identity));
    }
  });
  host_.Redraw();
  return S_OK;
}

HRESULT SpotList::Remove(IDispatch* spots) {
  com::ComPtr<IPositionCollection> collection = com::QueryTo<IPositionCollection>(spots);
  if (!collection) return E_FAIL;
  ForEachItem(collection.Get(), [&](IPositionItem*, com::ComPtr<IUnknown> identity) {
    auto found = Find(identity.Get());
    // With a count of 2 this leaves 1 and returns; with a count of 1 it reaches 0 and goes on to
    // delete the object.
    if (found == spots_.end() || --found->count > 0) return;
    if (INetGlyphCtrl* overlay = host_.Overlay()) {
      VARIANT_BOOL deleted = VARIANT_FALSE;
      overlay->DeleteObject(found->object, &deleted);
    }
    // Erasing also drops the reference to the item. It comes last because the deletion above still
    // reads the entry.
    spots_.erase(found);
  });
  host_.Redraw();
  return S_OK;
}

}  // namespace web_adapter
