/*
 * Runs the neighbourhood script, turns its hex lines into unit bodies, and draws the middle nine
 * units of a block into one RGB picture. ServiceBlocks supplies the bodies and ReferenceRenderer a
 * renderer ready to decode and draw them. DrawServiceBlock decodes every body before it draws,
 * because a unit also shows its neighbours' labels. One 320 x 240 bitmap serves for each unit in
 * turn and is copied to its place before the next is drawn.
 */
#include "service_block.h"

#include <fstream>
#include <sstream>

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <gdi/text.h>
#include <zn_testing/oracle.h>

#include "default_note_font.h"
#include "default_palette.h"
#include "unit_decoder.h"

namespace fenric_vector {

namespace {

constexpr uint8_t kNoData = 0xC0;  // grey where the service has no unit

// The bits belong to the bitmap and are valid only until it is deleted.
HBITMAP Picture(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  return CreateDIBSection(0, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

std::vector<BlockBodies> ServiceBlocks(const std::string& arguments) {
  std::vector<BlockBodies> blocks;
  std::istringstream lines(
      zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + NEIGHBOURHOOD_SCRIPT + " " + arguments));
  size_t block;
  int east, north;
  std::string hex;
  while (lines >> block >> east >> north >> hex) {
    // Grown before the check for "-", so a block whose units all lack data still has its empty
    // entry and later blocks keep their index.
    if (blocks.size() <= block) blocks.resize(block + 1);
    if (hex == "-") continue;
    std::vector<uint8_t>& body = blocks[block][{east, north}];
    // Two digits make a byte: "0A14" gives 0x0A, 0x14. A single digit left at the end is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      body.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return blocks;
}

ReferenceRenderer::ReferenceRenderer()
    : palette(DefaultPalette()), renderer(LoadSymbolSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR))) {
  // The renderer and decoder keep using this palette, so the object must stay where it was built;
  // a copy would still point at the first one's colours.
  renderer.SetColorTable(palette.data(), 256);
  UnitDecoder& decoder = renderer.decoder();
  decoder.SetPalette(palette.data());
  const LOGFONT gothic = DefaultNoteFont();
  for (size_t slot : {0, 1, 2, 3, 4, 8}) {
    renderer.SetNoteFont(slot, &gothic);
    decoder.SetCharWidth(slot, 12);  // "あ" in a 9-point Gothic
  }
}

BlockPicture DrawServiceBlock(Style1UnitRenderer& renderer, const BlockBodies& bodies, LONG real_scale, bool city) {
  BlockPicture picture;
  std::map<UnitPos, UnitDisplayList> lists;
  for (const auto& [pos, body] : bodies) {
    UnitRequest request;
    request.real_scale = real_scale;
    request.city = city;
    UnitDisplayList list{};
    // A body that fails to decode is then treated like a unit without data, and shows only in the
    // `decoded` count.
    if (DecodeUnit(renderer.decoder(), request, body.data(), body.size(), &list) != S_OK) continue;
    lists[pos] = list;
    ++picture.decoded;
  }

  void* bits = nullptr;
  const gdi::ScopedObject unit(Picture(320, 240, &bits));
  const gdi::ScopedDC target(CreateCompatibleDC(0));
  const gdi::ScopedSelection unit_selected(target.get(), unit.get());
  picture.rgb.assign(960 * 720 * 3, kNoData);
  for (int north = -1; north <= 1; ++north) {
    for (int east = -1; east <= 1; ++east) {
      const auto own = lists.find({east, north});
      if (own == lists.end()) continue;  // no data: the block's grey shows
      renderer.Begin(target.get(), real_scale, city);
      renderer.DrawShapes(own->second, 0, 0);
      // A corner unit such as (1, 1) needs labels from as far as (2, 2), hence the 5 x 5 bodies
      // for a 3 x 3 picture. Offsets are in drawing units, 960 x 720 for a unit of 320 x 240
      // pixels, and north is negative y.
      for (int n = -1; n <= 1; ++n) {
        for (int e = -1; e <= 1; ++e) {
          if (const auto other = lists.find({east + e, north + n}); other != lists.end())
            renderer.DrawLabels(other->second, e * 960, -n * 720);
        }
      }
      renderer.End();
      // Bottom-up BGR rows into top-down RGB, the unit at its place in the block.
      const auto* pixels = static_cast<const uint8_t*>(bits);
      for (int y = 0; y < 240; ++y) {
        const uint8_t* row = pixels + 960 * (239 - y);  // 320 x 3 bytes a row
        // The unit at east 1, north -1 starts at row 480, column 640, so its first byte is (480 *
        // 960 + 640) * 3 = 1,384,320.
        uint8_t* out = picture.rgb.data() + ((static_cast<size_t>(1 - north) * 240 + y) * 960 + (east + 1) * 320) * 3;
        for (int x = 0; x < 320; ++x) {
          out[3 * x] = row[3 * x + 2];
          out[3 * x + 1] = row[3 * x + 1];
          out[3 * x + 2] = row[3 * x];
        }
      }
    }
  }
  // Freed only now, since a list is drawn again for each neighbour that shows its labels.
  for (auto& [pos, list] : lists) FreeUnitDisplayList(list);
  return picture;
}

// The header is text and the pixels raw bytes, so the stream is binary to keep newline translation
// away from both. `rgb` must hold width * height * 3 bytes.
void WritePpm(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width, int height) {
  std::ofstream ppm(path, std::ios::binary);
  ppm << "P6\n" << width << " " << height << "\n255\n";
  ppm.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

}  // namespace fenric_vector
