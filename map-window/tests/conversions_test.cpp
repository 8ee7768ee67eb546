/*
 * Checks the scale table, position texts, metre offsets and scale bar layout. Expected values are
 * partly written out by hand and partly requested from a Python oracle, which takes tab-separated
 * request lines and gives one answer for each. The oracle cases collect their requests first, ask
 * once, and then match answers to inputs by index, so the order of requests must follow the order
 * of the checks.
 */
#include <map_window/angle_text.h>
#include <map_window/metres_offset.h>
#include <map_window/scale_bar.h>
#include <map_window/scale_table.h>

#include <gtest/gtest.h>
#include <zn_testing/oracle.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using map_window::LayOutScaleBar;
using map_window::MetresToLonLatOffset;

// 3600 arc-seconds times 256 units.
constexpr LONG kDegree = 921600;  // 1/256 arc-seconds
constexpr LONG kLatitude35 = 35 * kDegree;

std::vector<std::string> AskPython(const std::vector<std::string>& requests) {
  auto answers = zn_testing::AskOracle(std::string(ZN_PYTHON) + " " + MAP_CONVERSIONS_ORACLE, requests);
  EXPECT_EQ(answers.size(), requests.size());
  // A wrong count has already been reported as a failure; resizing keeps the callers' indexing in
  // bounds so that the test can run on.
  answers.resize(requests.size());
  return answers;
}

// "dlon<TAB>dlat" as printed by the oracle.
map_window::LonLatOffset ParseOffset(const std::string& answer) {
  char* end = nullptr;
  const double longitude = std::strtod(answer.c_str(), &end);
  // strtod skips the tab as leading white space, so parsing resumes where the first number ended.
  return {longitude, std::strtod(end, nullptr)};
}

TEST(ScaleTable, RealScalesAndIndexesRoundTripAndOthersAreRefused) {
  for (int index = 0; index < map_window::kScaleCount; ++index)
    EXPECT_EQ(map_window::RealScaleToIndex(map_window::IndexToRealScale(index)), index);
  EXPECT_EQ(map_window::IndexToRealScale(0), 781);
  EXPECT_EQ(map_window::IndexToRealScale(13), 6400000);
  // 1563 and 12499 lie inside the table's range but are not entries, so they have no index.
  for (LONG scale : {0, -781, 780, 782, 1563, 12499, 6400001, INT_MIN, INT_MAX})
    EXPECT_EQ(map_window::RealScaleToIndex(scale), -1) << scale;
  for (int index : {-1, 14, INT_MIN, INT_MAX}) EXPECT_EQ(map_window::IndexToRealScale(index), -1) << index;
}

TEST(ScaleTable, AcceptedScalesAreTheTablesRange) {
  struct Case {
    LONG scale;
    bool accepted;
  };
  // Acceptance is by range, not by membership: 1563 passes here although it has no index in the
  // table.
  for (const Case& c : {Case{780, false}, Case{781, true}, Case{1563, true}, Case{6400000, true}, Case{6400001, false},
                        Case{0, false}, Case{-1, false}, Case{INT_MIN, false}})
    EXPECT_EQ(map_window::IsAcceptedRealScale(c.scale), c.accepted) << c.scale;
}

TEST(PositionText, CarriesAndSignsMatchDecimalRounding) {
  struct Case {
    LONG value;
    const char* longitude;
    const char* latitude;
  };
  // 59 seconds and 97 hundredths carry up to a whole degree; -256 is one
  // second west or south.
  for (const Case& c : {Case{kDegree * 139 + 15360 * 59 + 256 * 59 + 250, "E140.0.0.0", "N140.0.0.0"},
                        Case{-256, "W0.0.1.0", "S0.0.1.0"}, Case{0, "E0.0.0.0", "N0.0.0.0"},
                        Case{INT_MIN, "W2330.10.8.0", "S2330.10.8.0"}}) {
    // The last field is tenths of a second. In the first case 250/256 of a second rounds to ten
    // tenths, which carries through 59 seconds and 59 minutes into the next degree.
    EXPECT_EQ(map_window::LongitudeToText(c.value), c.longitude) << c.value;
    EXPECT_EQ(map_window::LatitudeToText(c.value), c.latitude) << c.value;
  }

  // Every fraction of a second, around each carry, and the extremes, against
  // Python's Decimal rounding half up.
  std::vector<LONG> values;
  // 256 consecutive values cover each possible fraction of one second once.
  for (LONG fraction = 0; fraction < 256; ++fraction) values.push_back(kDegree * 35 + 256 * 12 + fraction);
  // Bases are whole minutes or degrees. 40 units is about 0.16 second, wide enough to include the
  // point just below each base where the last tenth rounds up.
  for (LONG base : {256 * 60, 15360 * 60, kDegree * 140, kDegree * 180})
    for (LONG step = -40; step <= 40; ++step) values.push_back(base + step);
  for (LONG extreme : {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1}) values.push_back(extreme);
  std::vector<std::string> requests;
  for (LONG value : values) {
    // Widened first, because the magnitude of INT_MIN does not fit in 32 bits.
    const long long wide = value;
    requests.push_back(std::string("text\t") + (wide < 0 ? "W" : "E") + "\t" + std::to_string(std::llabs(wide)));
  }
  const auto answers = AskPython(requests);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(map_window::LongitudeToText(values[i]), answers[i]) << values[i];
}

TEST(MetresOffset, MatchesTheFormulaWorkedIndependently) {
  struct Case {
    LONG latitude;
    double east;
    double north;
  };
  // Covers both hemispheres, the equator, a high latitude, and moves along a single axis, where
  // one expected offset is 0.
  const std::vector<Case> cases = {{kLatitude35, 1000, 1000}, {kLatitude35, 1000, 0},  {0, 500000, 500000},
                                   {-kLatitude35, 20, -20},   {80 * kDegree, 0, 1000}, {45 * kDegree, 200000, 0}};
  std::vector<std::string> requests;
  for (const Case& c : cases)
    requests.push_back("offset\t" + std::to_string(c.latitude) + "\t" + std::to_string(c.east) + "\t" +
                       std::to_string(c.north));
  const auto answers = AskPython(requests);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto ours = MetresToLonLatOffset(cases[i].latitude, cases[i].east, cases[i].north);
    const auto python = ParseOffset(answers[i]);
    // The added 1e-9 leaves some tolerance when the expected offset is 0 and the relative part
    // vanishes.
    EXPECT_NEAR(ours.longitude, python.longitude, 1e-9 * std::abs(python.longitude) + 1e-9) << i;
    EXPECT_NEAR(ours.latitude, python.latitude, 1e-9 * std::abs(python.latitude) + 1e-9) << i;
  }

  // 1000 m north and east at 35 degrees north: 32.4533 and 39.4446 seconds.
  const auto at35 = MetresToLonLatOffset(kLatitude35, 1000, 1000);
  // Dividing by 256 turns the units into arc-seconds.
  EXPECT_NEAR(at35.latitude / 256, 32.4533, 1e-4);
  EXPECT_NEAR(at35.longitude / 256, 39.4446, 1e-4);
}

// The true geodesic on the ellipsoid agrees with the scale bar's radii over
// short steps, at latitudes across Japan.
TEST(MetresOffset, AgreesWithTheGeodesicOverShortSteps) {
  std::vector<std::string> requests;
  const std::vector<LONG> latitudes = {24 * kDegree, kLatitude35, 45 * kDegree};
  for (LONG latitude : latitudes) {
    // Fields are latitude, bearing in degrees and metres: first due north, then due east. Each
    // latitude therefore owns two consecutive answers, 2 * i and 2 * i + 1.
    requests.push_back("geodesic\t" + std::to_string(latitude) + "\t0\t1000");
    requests.push_back("geodesic\t" + std::to_string(latitude) + "\t90\t1000");
  }
  const auto answers = AskPython(requests);
  for (size_t i = 0; i < latitudes.size(); ++i) {
    const auto north = ParseOffset(answers[2 * i]);
    const auto east = ParseOffset(answers[2 * i + 1]);
    // One axis is moved at a time, because a northward move would also change the parallel used
    // for the eastward one. At 35 degrees, 1000 m is about 8308 units, so the tolerance is roughly
    // 0.08 unit.
    EXPECT_NEAR(MetresToLonLatOffset(latitudes[i], 0, 1000).latitude, north.latitude, 1e-5 * north.latitude);
    EXPECT_NEAR(MetresToLonLatOffset(latitudes[i], 1000, 0).longitude, east.longitude, 1e-5 * east.longitude);
  }
}

TEST(ScaleBar, LengthsAndLabelsFollowTheScale) {
  struct Case {
    LONG scale;
    LONG metres;
    const char* label;
  };
  // Pairs such as 782 and 783, or 3200000 and 3200001, show that a row's bound belongs to that
  // row. 25000 is the first listed case whose label changes to km.
  for (const Case& c : {Case{781, 20, "20 m"}, Case{782, 20, "20 m"}, Case{783, 50, "50 m"}, Case{12500, 500, "500 m"},
                        Case{25000, 1000, "1 km"}, Case{3200000, 200000, "200 km"}, Case{3200001, 500000, "500 km"},
                        Case{6400000, 500000, "500 km"}}) {
    EXPECT_EQ(map_window::ScaleBarLength(c.scale), c.metres) << c.scale;
    EXPECT_EQ(map_window::ScaleBarLabel(c.metres), c.label) << c.scale;
  }
}

TEST(ScaleBar, OnScreenAndPrintedLayout) {
  // 640 by 480 and away from the origin, so a layout that ignored the body's left or top edge
  // would be noticed. With the destination equal to the body, both stretch factors are 1.
  const RECT body{10, 20, 650, 500};
  const auto screen = LayOutScaleBar(kLatitude35, 12500, body, body);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->label, "500 m");
  EXPECT_EQ(screen->corner_x, 30);
  // 20 pixels above the bottom edge at 500; the label's top at 473 is 7 further up.
  EXPECT_EQ(screen->corner_y, 480);
  EXPECT_EQ(screen->end_x - screen->corner_x, 112);
  EXPECT_EQ(screen->corner_y - screen->tick_top, 103);
  EXPECT_EQ(screen->under_pen_width, 5);
  EXPECT_EQ(screen->over_pen_width, 2);
  EXPECT_EQ(screen->font_height, -16);
  EXPECT_EQ(screen->label_left, screen->end_x + 3);
  EXPECT_EQ(screen->label_top, 473);

  // A page four times the view's size scales every figure with it.
  const RECT page{100, 100, 100 + 640 * 4, 100 + 480 * 4};
  const auto printed = LayOutScaleBar(kLatitude35, 12500, page, body);
  ASSERT_TRUE(printed);
  EXPECT_EQ(printed->corner_x, 180);
  EXPECT_EQ(printed->corner_y, 100 + 480 * 4 - 80);
  EXPECT_EQ(printed->under_pen_width, 20);
  EXPECT_EQ(printed->over_pen_width, 8);
  EXPECT_EQ(printed->font_height, -64);
  // The screen width was truncated to 112 before being multiplied, so the page's width may exceed
  // 448 by the lost fraction times 4.
  EXPECT_NEAR(printed->end_x - printed->corner_x, 4 * 112, 4);
}

TEST(ScaleBar, NothingForAnEmptyBodyOrARefusedScale) {
  const RECT body{0, 0, 640, 480};
  // The last rectangle is inverted, with a width of -5, and is refused like the empty ones.
  for (const RECT& empty : {RECT{0, 0, 0, 0}, RECT{0, 0, 640, 0}, RECT{10, 10, 5, 400}})
    EXPECT_FALSE(LayOutScaleBar(kLatitude35, 12500, body, empty));
  for (LONG scale : {0, 780, 6400001, INT_MIN}) EXPECT_FALSE(LayOutScaleBar(kLatitude35, scale, body, body)) << scale;

  // Just short of the pole a 500 m parallel spans billions of pixels: the
  // bar's end is held at the int's bound rather than wrapping around.
  const auto polar = LayOutScaleBar(82939943, 12500, body, body);
  ASSERT_TRUE(polar);
  EXPECT_EQ(polar->corner_x, 20);
  EXPECT_EQ(polar->end_x, INT_MAX);
  EXPECT_EQ(polar->label_left, INT_MAX);
  // Past it the radius turns negative, at any latitude a LONG holds.
  for (LONG latitude : {90 * kDegree, INT_MAX, INT_MIN}) EXPECT_TRUE(LayOutScaleBar(latitude, 12500, body, body));
}

}  // namespace
