// A real neighbourhood drawn end to end: 5 x 5 units from the test map
// service decoded, the middle 3 x 3 rendered in style 1 (each with the labels
// of its eight neighbours) and tiled into one 960 x 720 picture, compared by
// ImageMagick with the reference picture beside this test within a
// tolerance for glyph differences between font versions.
//
// To renew the reference after an intended change, convert the picture this
// test writes (its path is in the failure message) to PNG over the old one.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <zn_testing/oracle.h>

#include "service_block.h"

namespace fenric_vector {

namespace {

constexpr LONG kRealScale = 25000;

TEST(Style1Reference, ServiceNeighbourhoodMatchesTheReferencePicture) {
  const auto blocks = ServiceBlocks();
  ASSERT_EQ(blocks.size(), 1u) << "the test map service gave no units";
  const BlockBodies& bodies = blocks[0];
  ASSERT_EQ(bodies.size(), 25u);
  ReferenceRenderer reference;
  const BlockPicture picture = DrawServiceBlock(reference.renderer, bodies, kRealScale, false);
  ASSERT_EQ(picture.decoded, 25);

  // The plain-rows run of this test runs beside the ordinary one: each keeps
  // its own picture.
  const std::string name =
      std::getenv("ZN_PLAIN_ROWS") ? "style1-neighbourhood-plain-rows.ppm" : "style1-neighbourhood.ppm";
  const std::filesystem::path output = std::filesystem::path(RENDER_OUTPUT_DIR) / name;
  WritePpm(output, picture.rgb, 960, 720);
  ASSERT_TRUE(std::filesystem::exists(REFERENCE_PICTURE)) << "no reference picture; this run's is " << output;
  // ImageMagick counts the pixels that differ by more than the fuzz.
  const std::string differing = zn_testing::RunCommand(
      "compare -metric AE -fuzz 10% '" + std::string(REFERENCE_PICTURE) + "' '" + output.string() + "' null: 2>&1");
  ASSERT_TRUE(!differing.empty() && std::isdigit(static_cast<unsigned char>(differing[0]))) << differing;
  EXPECT_LT(std::stod(differing), 960 * 720 / 200) << "differing pixels: " << differing << "; picture: " << output;
}

}  // namespace

}  // namespace fenric_vector
