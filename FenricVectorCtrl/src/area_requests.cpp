// Areas drawn into a device context (printing): the prefetch of the data
// units that cover an area, and their drawing at the device's size.
//
// The prefetch takes the object lock only around the area cache and the
// request list, never across the loader call; the drawing copies the
// object's settings under the lock and then draws with renderers of its own.
#include <com/guarded.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <gdi/scoped.h>

#include <map>
#include <set>

#include "unit_address.h"
#include "unit_scramble.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {

namespace {

constexpr int kTries = 5;

// The decoded data units of a drawing, freed with it.
class DecodedArea {
 public:
  DecodedArea() = default;
  DecodedArea(const DecodedArea&) = delete;
  DecodedArea& operator=(const DecodedArea&) = delete;
  ~DecodedArea() {
    for (auto& [key, list] : lists_) FreeUnitDisplayList(list);
  }

  // Unscrambles and decodes each body; a body that fails is left out.
  void Decode(UnitDecoder& decoder, std::map<AreaKey, std::vector<uint8_t>>& bodies) {
    for (auto& [key, body] : bodies) {
      UnitRequest request;
      request.unit_x = key.unit_x;
      request.unit_y = key.unit_y;
      request.real_scale = key.data_scale;
      request.magnification = key.double_size ? 2 : 1;
      request.city = IsCityData(key.data_scale);
      UnitDisplayList list;
      if (!DescrambleUnitData(body.data(), body.size()) ||
          FAILED(DecodeUnit(decoder, request, body.data(), body.size(), &list))) {
        continue;
      }
      lists_.emplace(key, list);
    }
  }
  const UnitDisplayList* Find(const AreaKey& key) const {
    auto it = lists_.find(key);
    return it == lists_.end() ? nullptr : &it->second;
  }

 private:
  std::map<AreaKey, UnitDisplayList> lists_;
};

// Clips `dc` to a device rectangle, replacing any clip region.
void ClipTo(HDC dc, const RECT& rect) {
  const gdi::ScopedObject region(CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
  SelectClipRgn(dc, static_cast<HRGN>(region.get()));
}

RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

HRESULT VectorAccessCtrl::PrefetchArea(LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView,
                                       LONG /*lReserved*/, IVectorAreaDrawCallback* pCallback, LONG* plResult) {
  return com::Guarded([&]() -> HRESULT {
    if (!plResult) return E_POINTER;
    *plResult = -1;
    const std::optional<AreaGrid> grid =
        prcView ? ComputeAreaGrid(lWest, lSouth, lEast, lNorth, lRealScale, *prcView) : std::nullopt;
    if (!grid) return E_INVALIDARG;
    const int32_t total = grid->cell_count();
    if (pCallback) pCallback->OnProgress(0, total);
    for (int32_t i = 0; i < total; ++i) {
      const POINT cell = grid->Cell(i);
      const AreaKey key = grid->KeyOf(cell.x, cell.y);
      std::u16string url;
      {
        kernel::CriticalSectionLock hold(lock_);
        if (!area_data_.count(key)) {
          url = UnitUrl(map_url_, IsCityData(key.data_scale), key.unit_x, key.unit_y, ScaleIdOf(key.data_scale));
        }
      }
      // A data unit held already (the other cells of a double-size one) is not asked again.
      for (int attempt = 0; !url.empty() && attempt < kTries; ++attempt) {
        const HRESULT sent = SendRequest(url, pending_areas_, key);
        kernel::CriticalSectionLock hold(lock_);
        if (SUCCEEDED(sent) && area_data_.count(key)) break;
      }
      if (pCallback) pCallback->OnProgress(i + 1, total);
    }
    *plResult = 0;
    return S_OK;
  });
}

void VectorAccessCtrl::CompleteArea(LONG loader_id, std::vector<uint8_t>& body) {
  auto it = pending_areas_.find(loader_id);
  area_data_.emplace(it->second, std::move(body));  // the first body of a key stays
  pending_areas_.erase(it);
}

HRESULT VectorAccessCtrl::DrawArea(LONG hDC, LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale,
                                   RECT* prcView) {
  return com::Guarded([&]() -> HRESULT {
    const std::optional<AreaGrid> grid =
        prcView ? ComputeAreaGrid(lWest, lSouth, lEast, lNorth, lRealScale, *prcView) : std::nullopt;
    if (!grid) return E_INVALIDARG;
    const auto dc = static_cast<HDC>(hDC);
    const DeviceUnit device{grid->width, grid->height, grid->double_size};

    // The object's settings and the prefetched bodies, which a drawing uses up.
    std::map<AreaKey, std::vector<uint8_t>> bodies;
    LONG style = 0;
    Palette palette;
    std::array<std::optional<MeasuredFont>, NoteFonts::kSlots> fonts;
    std::array<bool, 256> class_visible;
    std::array<bool, 256> mark_visible;
    {
      kernel::CriticalSectionLock hold(lock_);
      bodies.swap(area_data_);
      style = map_style_;
      palette = palette_;
      for (size_t slot = 0; slot < fonts.size(); ++slot) fonts[slot] = Measure(fonts_[slot].Get());
      for (size_t i = 0; i < 256; ++i) {
        class_visible[i] = style0_->decoder().class_visible(static_cast<uint8_t>(i));
        mark_visible[i] = style0_->decoder().mark_visible(static_cast<uint8_t>(i));
      }
    }

    std::unique_ptr<UnitDrawer> drawer;
    UnitDecoder* decoder = nullptr;
    if (style == 0) {
      auto renderer = std::make_unique<Style0UnitRenderer>(LoadIconSheets(resources_), device);
      for (size_t slot = 0; slot < fonts.size(); ++slot) {
        renderer->SetNoteFont(slot, fonts[slot] ? &fonts[slot]->logfont : nullptr);
      }
      decoder = &renderer->decoder();
      drawer = std::move(renderer);
    } else {
      auto renderer = std::make_unique<Style1UnitRenderer>(LoadSymbolSheets(resources_), device);
      for (size_t slot = 0; slot < fonts.size(); ++slot) {
        renderer->SetNoteFont(slot, fonts[slot] ? &fonts[slot]->logfont : nullptr);
      }
      decoder = &renderer->decoder();
      drawer = std::move(renderer);
    }
    drawer->SetColorTable(palette.data(), static_cast<int>(palette.size()));
    decoder->SetPalette(palette.data());
    for (size_t slot = 0; slot < fonts.size(); ++slot)
      decoder->SetCharWidth(slot, fonts[slot] ? fonts[slot]->char_width : 0);
    for (size_t i = 0; i < 256; ++i) {
      decoder->SetClassVisible(static_cast<uint8_t>(i), class_visible[i]);
      decoder->SetMarkVisible(static_cast<uint8_t>(i), mark_visible[i]);
    }
    DecodedArea units;
    units.Decode(*decoder, bodies);

    const int saved = SaveDC(dc);
    if (saved == 0) return E_INVALIDARG;
    const bool city = IsCityData(grid->data_scale);
    // The shapes of each cell, clipped to the cell and the view: a data unit
    // of double size shows its quarter in each of its cells.
    for (int32_t i = 0; i < grid->cell_count(); ++i) {
      const POINT cell = grid->Cell(i);
      const UnitDisplayList* list = units.Find(grid->KeyOf(cell.x, cell.y));
      if (!list) continue;
      ClipTo(dc, Intersection(grid->CellRect(cell.x, cell.y), grid->view));
      const POINT origin = grid->DataUnitOrigin(cell.x, cell.y);
      drawer->Begin(dc, grid->data_scale, city);
      drawer->DrawShapes(*list, origin.x, origin.y);
      drawer->End();
    }
    // The labels of each data unit once, clipped only by the view, so a label
    // across a unit's edge shows whole.
    ClipTo(dc, grid->view);
    std::set<AreaKey> labelled;
    for (int32_t i = 0; i < grid->cell_count(); ++i) {
      const POINT cell = grid->Cell(i);
      const AreaKey key = grid->KeyOf(cell.x, cell.y);
      const UnitDisplayList* list = units.Find(key);
      if (!list || !labelled.insert(key).second) continue;
      const POINT origin = grid->DataUnitOrigin(cell.x, cell.y);
      drawer->Begin(dc, grid->data_scale, city);
      drawer->DrawLabels(*list, origin.x, origin.y);
      drawer->End();
    }
    SelectClipRgn(dc, 0);
    RestoreDC(dc, saved);
    return S_OK;
  });
}

}  // namespace fenric_vector
