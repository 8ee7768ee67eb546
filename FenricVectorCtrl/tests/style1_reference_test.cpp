// A real neighbourhood drawn end to end: 5 x 5 units from the test map
// service decoded, the middle 3 x 3 rendered in style 1 (each with the labels
// of its eight neighbours) and tiled into one 960 x 720 picture, compared by
// ImageMagick with the reference picture beside this test within a
// tolerance for glyph differences between font versions.
//
// To renew the reference after an intended change, convert the picture this
// test writes (its path is in the failure message) to PNG over the old one.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <gdi/text.h>
#include <zn_testing/oracle.h>

#include "default_note_font.h"
#include "reference_palette.h"
#include "style1_renderer.h"
#include "unit_decoder.h"

namespace fenric_vector {

namespace {

constexpr LONG kRealScale = 25000;

using UnitPos = std::pair<int, int>;  // east, north

std::map<UnitPos, std::vector<uint8_t>> ServiceBodies() {
  std::map<UnitPos, std::vector<uint8_t>> bodies;
  std::istringstream lines(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + NEIGHBOURHOOD_SCRIPT));
  int east, north;
  std::string hex;
  while (lines >> east >> north >> hex) {
    if (hex == "-") continue;
    std::vector<uint8_t>& body = bodies[{east, north}];
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      body.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bodies;
}

HBITMAP Picture(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  return CreateDIBSection(0, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(Style1Reference, ServiceNeighbourhoodMatchesTheReferencePicture) {
  const auto bodies = ServiceBodies();
  ASSERT_EQ(bodies.size(), 25u) << "the test map service gave no units";

  Style1UnitRenderer renderer(LoadSymbolSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR)));
  const auto palette = ReferencePalette();
  ASSERT_EQ(renderer.SetColorTable(palette.data(), 256), S_OK);
  UnitDecoder& decoder = renderer.decoder();
  decoder.SetPalette(palette.data());
  const LOGFONT gothic = DefaultNoteFont();
  for (size_t slot : {0, 1, 2, 3, 4, 8}) {
    renderer.SetNoteFont(slot, &gothic);
    decoder.SetCharWidth(slot, 12);  // "あ" in a 9-point Gothic
  }

  std::map<UnitPos, UnitDisplayList> lists;
  for (const auto& [pos, body] : bodies) {
    UnitRequest request;
    request.real_scale = kRealScale;
    ASSERT_EQ(DecodeUnit(decoder, request, body.data(), body.size(), &lists[pos]), S_OK)
        << pos.first << "," << pos.second;
  }

  void* bits = nullptr;
  const gdi::ScopedObject unit(Picture(320, 240, &bits));
  const gdi::ScopedDC target(CreateCompatibleDC(0));
  const gdi::ScopedSelection unit_selected(target.get(), unit.get());
  std::vector<uint8_t> rgb(960 * 720 * 3);
  for (int north = -1; north <= 1; ++north) {
    for (int east = -1; east <= 1; ++east) {
      renderer.Begin(target.get(), kRealScale, false);
      renderer.DrawShapes(lists.at({east, north}), 0, 0);
      for (int n = -1; n <= 1; ++n) {
        for (int e = -1; e <= 1; ++e) renderer.DrawLabels(lists.at({east + e, north + n}), e * 960, -n * 720);
      }
      renderer.End();
      // Bottom-up BGR rows into top-down RGB, the unit at its place in the block.
      const auto* pixels = static_cast<const uint8_t*>(bits);
      for (int y = 0; y < 240; ++y) {
        const uint8_t* row = pixels + 960 * (239 - y);  // 320 x 3 bytes a row
        uint8_t* out = rgb.data() + ((static_cast<size_t>(1 - north) * 240 + y) * 960 + (east + 1) * 320) * 3;
        for (int x = 0; x < 320; ++x) {
          out[3 * x] = row[3 * x + 2];
          out[3 * x + 1] = row[3 * x + 1];
          out[3 * x + 2] = row[3 * x];
        }
      }
    }
  }
  for (auto& [pos, list] : lists) FreeUnitDisplayList(list);

  const std::filesystem::path output = std::filesystem::path(RENDER_OUTPUT_DIR) / "style1-neighbourhood.ppm";
  {
    std::ofstream ppm(output, std::ios::binary);
    ppm << "P6\n960 720\n255\n";
    ppm.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  ASSERT_TRUE(std::filesystem::exists(REFERENCE_PICTURE)) << "no reference picture; this run's is " << output;
  // ImageMagick counts the pixels that differ by more than the fuzz.
  const std::string differing = zn_testing::RunCommand(
      "compare -metric AE -fuzz 10% '" + std::string(REFERENCE_PICTURE) + "' '" + output.string() + "' null: 2>&1");
  ASSERT_TRUE(!differing.empty() && std::isdigit(static_cast<unsigned char>(differing[0]))) << differing;
  EXPECT_LT(std::stod(differing), 960 * 720 / 200) << "differing pixels: " << differing << "; picture: " << output;
}

}  // namespace

}  // namespace fenric_vector
