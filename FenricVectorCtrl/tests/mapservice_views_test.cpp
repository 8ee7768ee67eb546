// Pictures of real places from the test map service at several scales, drawn
// through the unit decoder and the style-1 renderer, for people to look at:
// each block of 3 x 3 units is written as a PNG into this test's build
// folder (views/). The test checks that every unit the service serves
// decodes, that the service has data where the place is, and that the
// picture shows a map rather than one colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <zn_testing/oracle.h>

#include "service_block.h"

namespace fenric_vector {

namespace {

struct Place {
  const char* name;
  double longitude;
  double latitude;
};

struct Scale {
  int scale_id;
  LONG real_scale;
};

const Place kPlaces[] = {{"tokyo", 139.7671, 35.6812},
                         {"osaka", 135.4959, 34.7025},
                         {"sapporo", 141.3508, 43.0687},
                         {"naha", 127.6869, 26.2155},
                         {"fukuoka", 130.3990, 33.5910}};
const Scale kScales[] = {{2, 3125}, {5, 25000}, {7, 100000}, {9, 400000}, {11, 1600000}};

TEST(MapServiceViews, RealPlacesAtSeveralScales) {
  std::string arguments;
  for (const Place& place : kPlaces) {
    for (const Scale& scale : kScales) {
      arguments += " " + std::to_string(place.longitude) + " " + std::to_string(place.latitude) + " " +
                   std::to_string(scale.scale_id);
    }
  }
  const auto blocks = ServiceBlocks(arguments);
  ASSERT_EQ(blocks.size(), std::size(kPlaces) * std::size(kScales)) << "the test map service gave no units";

  const std::filesystem::path folder = std::filesystem::path(RENDER_OUTPUT_DIR) / "views";
  std::filesystem::create_directories(folder);
  ReferenceRenderer reference;
  size_t block = 0;
  for (const Place& place : kPlaces) {
    for (const Scale& scale : kScales) {
      const BlockBodies& bodies = blocks[block++];
      const std::string name = std::string(place.name) + "-1-" + std::to_string(scale.real_scale);
      EXPECT_TRUE(bodies.count({0, 0})) << name << ": no data where the place is";
      const BlockPicture picture = DrawServiceBlock(reference.renderer, bodies, scale.real_scale, scale.scale_id <= 2);
      EXPECT_EQ(picture.decoded, static_cast<int>(bodies.size())) << name;
      std::set<std::tuple<uint8_t, uint8_t, uint8_t>> colours;
      for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        colours.emplace(picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]);
      EXPECT_GT(colours.size(), 3u) << name;
      const std::filesystem::path ppm = folder / (name + ".ppm");
      WritePpm(ppm, picture.rgb, 960, 720);
      zn_testing::RunCommand("convert '" + ppm.string() + "' '" + (folder / (name + ".png")).string() + "' && rm '" +
                             ppm.string() + "'");
    }
  }
}

}  // namespace

}  // namespace fenric_vector
