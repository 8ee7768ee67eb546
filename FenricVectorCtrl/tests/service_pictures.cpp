/*
 * Draws one unit of the service in either map style and returns its raw bytes, so that they can be
 * set beside the bytes of a picture object. ServiceNeighbourhood reads the bodies from the script,
 * DirectPicture decodes the nine around a centre and draws them, and PictureBytes takes the pixels
 * out of an IPicture. Both picture paths end in PixelsOf, so their bytes have the same layout.
 * Failures show as an empty vector.
 */
#include "service_pictures.h"

#include <com/ptr.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/resource.h>
#include <gdi/scoped.h>
#include <ole/picture.h>
#include <zn_testing/oracle.h>

#include <memory>
#include <sstream>
#include <string>

#include "default_note_font.h"
#include "palette.h"
#include "style0_renderer.h"
#include "style1_renderer.h"

namespace fenric_vector {

namespace {

constexpr LONG kRealScale = 25000;

// Expects a 24-bit section of 320 x 240: a row is 960 bytes, which needs no padding, so the
// picture is one run of 230,400 bytes. GetObject fills a whole DIBSECTION only for a DIB section;
// another bitmap gives an empty result.
std::vector<uint8_t> PixelsOf(HBITMAP bitmap) {
  DIBSECTION section{};
  if (GetObject(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return {};
  const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
  return std::vector<uint8_t>(bits, bits + 320 * 240 * 3);
}

}  // namespace

std::map<UnitOffset, std::vector<uint8_t>> ServiceNeighbourhood() {
  std::map<UnitOffset, std::vector<uint8_t>> bodies;
  std::istringstream lines(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + NEIGHBOURHOOD_SCRIPT));
  // The block number is read only to get past it; the script's default is a single block.
  int block, east, north;
  std::string hex;
  while (lines >> block >> east >> north >> hex) {
    if (hex == "-") continue;
    std::vector<uint8_t>& body = bodies[{east, north}];
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      body.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
  }
  return bodies;
}

// A neighbour without a body is skipped, but one that fails to decode makes the whole result
// empty. The centre must have a body, as lists.at() throws otherwise.
std::vector<uint8_t> DirectPicture(const std::map<UnitOffset, std::vector<uint8_t>>& bodies, int map_style,
                                   UnitOffset centre) {
  const HINSTANCE resources = ResourceModuleAt(VECTOR_RESOURCES_DIR);
  std::unique_ptr<UnitDrawer> drawer;
  UnitDecoder* decoder = nullptr;
  const LOGFONT gothic = DefaultNoteFont();
  if (map_style == 0) {
    // Built under its concrete type because decoder() is called on that. Moving the pointer into
    // `drawer` doesn't move the renderer, so `decoder` stays valid.
    auto style0 = std::make_unique<Style0UnitRenderer>(LoadIconSheets(resources));
    decoder = &style0->decoder();
    drawer = std::move(style0);
  } else {
    auto style1 = std::make_unique<Style1UnitRenderer>(LoadSymbolSheets(resources));
    for (size_t slot : {0, 1, 2, 3, 4, 8}) style1->SetNoteFont(slot, &gothic);
    decoder = &style1->decoder();
    drawer = std::move(style1);
  }
  const Palette palette = DefaultPalette();
  drawer->SetColorTable(palette.data(), 256);
  decoder->SetPalette(palette.data());
  for (size_t slot : {0, 1, 2, 3, 4, 8}) decoder->SetCharWidth(slot, 12);  // "あ" in a 9-point Gothic

  // The size of a unit in drawing coordinates, used to place the neighbours' labels. Style 1 draws
  // at three times the size, though the picture is 320 x 240 in both.
  const int width = map_style == 0 ? 320 : 960, height = map_style == 0 ? 240 : 720;
  std::map<UnitOffset, UnitDisplayList> lists;
  for (int north = -1; north <= 1; ++north) {
    for (int east = -1; east <= 1; ++east) {
      const UnitOffset at{centre.first + east, centre.second + north};
      auto body = bodies.find(at);
      if (body == bodies.end()) continue;
      UnitRequest request;
      request.real_scale = kRealScale;
      // lists[at] makes the entry that the decoder fills in place.
      if (DecodeUnit(*decoder, request, body->second.data(), body->second.size(), &lists[at]) != S_OK) return {};
    }
  }
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const gdi::ScopedObject picture(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  {
    // The inner scope takes the bitmap out of the DC before its pixels are read.
    const gdi::ScopedSelection selected(dc.get(), picture.get());
    drawer->Begin(dc.get(), kRealScale, false);
    drawer->DrawShapes(lists.at(centre), 0, 0);
    for (int north = -1; north <= 1; ++north) {
      for (int east = -1; east <= 1; ++east) {
        // A unit to the north lies above the centre, so its labels move by a negative height.
        auto list = lists.find({centre.first + east, centre.second + north});
        if (list != lists.end()) drawer->DrawLabels(list->second, east * width, -north * height);
      }
    }
    drawer->End();
  }
  for (auto& [at, list] : lists) FreeUnitDisplayList(list);
  return PixelsOf(static_cast<HBITMAP>(picture.get()));
}

// Null, an object without IPicture or a failed get_Handle gives an empty result. The handle still
// belongs to the picture, so the bytes are copied out and nothing is deleted here.
std::vector<uint8_t> PictureBytes(IUnknown* picture) {
  com::ComPtr<IPicture> pic;
  OLE_HANDLE handle = 0;
  if (!picture || FAILED(picture->QueryInterface(IPicture::iid, reinterpret_cast<void**>(pic.GetAddressOf()))) ||
      FAILED(pic->get_Handle(&handle))) {
    return {};
  }
  return PixelsOf(static_cast<HBITMAP>(handle));
}

}  // namespace fenric_vector
