// The vector map object across processes: the object here, the real loader
// program in another process, and the map service stand-in on loopback. The
// object's unit pictures are the pictures of the stand-in's units decoded and
// drawn directly; a second object's requests are served from the loader's
// disk cache without a request to the stand-in.
#include <gtest/gtest.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/resource.h>
#include <gdi/scoped.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "fake_loader.h"
#include "loader_program.h"
#include "loader_session.h"
#include "mesh_key.h"
#include "servers.h"
#include "service_pictures.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {
namespace {

using automation::Bstr;

// The stand-in's neighbourhood: the centre unit at 1:25,000.
constexpr int32_t kRealScale = 25000;
constexpr int32_t kUnitSize = 32;
const MeshUnitOrigin kCentre = *MeshKeyOrigin(533946, 5, 1, 1);

size_t LogLines(const std::filesystem::path& log) {
  std::ifstream in(log);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.find("GET /cgi-bin/") != std::string::npos;
  return lines;
}

class VectorLoaderTest : public loader_testing::LoaderProgramTest {
 protected:
  // A new object on the shared loader, in a map style, with the stand-in's URL.
  com::ComPtr<VectorAccessCtrl> NewObject(int map_style) {
    auto object = com::Make<VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
    EXPECT_EQ(object->SetSite(session_.requests.Get()), S_OK);
    object->put_MapURL(Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetDisp.cgi?").Get());
    object->put_MapStyle(map_style);
    return object;
  }

  // Requests the eight neighbours, then the centre unit; its picture.
  std::vector<uint8_t> CentrePicture(VectorAccessCtrl* object, std::vector<std::string>* answers) {
    auto callback = com::Make<RecordingMapCallback>();
    for (int n = -1; n <= 1; ++n) {
      for (int e = -1; e <= 1; ++e) {
        if (e == 0 && n == 0) continue;
        object->RequestUnit(1, kCentre.X + e * kUnitSize, kCentre.Y + n * kUnitSize, kRealScale, callback.Get());
      }
    }
    callback->calls.clear();
    object->RequestUnit(2, kCentre.X, kCentre.Y, kRealScale, callback.Get());
    *answers = callback->calls;
    return callback->pictures.empty() ? std::vector<uint8_t>{} : PictureBytes(callback->pictures.back().Get());
  }

  void SetUp() override {
    LoaderProgramTest::SetUp();
    ASSERT_EQ(session_.Open(port_, cache_.path().string()), S_OK);
    ASSERT_EQ(session_.loader->put_NetworkConnect(VARIANT_TRUE), S_OK);
  }

  zn_testing::TempDir cache_;
  zn_testing::TempDir logs_;
  const std::filesystem::path log_ = logs_.path() / "requests.log";
  inet_testing::ChildProcess server_{
      {"/bin/sh", "-c", "exec " ZN_PYTHON " " MAP_SERVICE " --port 0 --verbose 2>" + log_.string()}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  loader_testing::LoaderSession session_;
};

TEST_F(VectorLoaderTest, PicturesMatchTheServiceUnitsDrawnDirectlyAndComeFromTheCacheAgain) {
  const auto bodies = ServiceNeighbourhood();
  ASSERT_EQ(bodies.size(), 25u);
  std::vector<std::string> answers;
  const std::vector<uint8_t> fetched = CentrePicture(NewObject(1).Get(), &answers);
  EXPECT_EQ(answers, (std::vector<std::string>{"Start(2)", "Complete(2, picture, 1)"}));
  EXPECT_TRUE(fetched == DirectPicture(bodies, 1, {0, 0})) << "the object's picture differs";
  const size_t requests = LogLines(log_);
  EXPECT_GT(requests, 0u);

  // New objects decode again, from the loader's disk cache, in both styles.
  for (int style : {1, 0}) {
    const std::vector<uint8_t> direct = DirectPicture(bodies, style, {0, 0});
    ASSERT_EQ(direct.size(), 320u * 240 * 3);
    const std::vector<uint8_t> cached = CentrePicture(NewObject(style).Get(), &answers);
    EXPECT_EQ(answers, (std::vector<std::string>{"Complete(2, picture, 1)"})) << style;
    EXPECT_TRUE(cached == direct) << "style " << style << ": the object's picture differs";
  }
  EXPECT_EQ(LogLines(log_), requests) << "the stand-in was asked again";
}

// The centre cell of the stand-in's 3 x 3 units around the centre drawn as an
// area into a page of `k` times the unit pictures' pixels, each k x k block
// averaged to one pixel: 320 x 240 pixels, 3 bytes each, bottom-up.
std::vector<uint8_t> CentreCellOfAreaPage(VectorAccessCtrl* object, int k) {
  const LONG west = (kCentre.X - kUnitSize) * 900, east = (kCentre.X + 2 * kUnitSize) * 900;
  const LONG south = (kCentre.Y - kUnitSize) * 600, north = (kCentre.Y + 2 * kUnitSize) * 600;
  RECT view{0, 0, 960 * k, 720 * k};
  LONG result = -1;
  if (object->PrefetchArea(west, south, east, north, kRealScale, &view, 10000, nullptr, &result) != S_OK) return {};
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 960 * k, 720 * k, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const gdi::ScopedObject page(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  const gdi::ScopedSelection selected(dc.get(), page.get());
  if (object->DrawArea(static_cast<LONG>(dc.get()), west, south, east, north, kRealScale, &view) != S_OK) return {};
  // The centre cell: rows 240k to 480k - 1 from the bottom, columns 320k to 640k - 1.
  const auto* pixels = static_cast<const uint8_t*>(bits);
  const size_t stride = 960u * k * 3;
  std::vector<uint8_t> cell(320 * 240 * 3);
  for (size_t y = 0; y < 240; ++y) {
    for (size_t x = 0; x < 320; ++x) {
      for (size_t c = 0; c < 3; ++c) {
        unsigned sum = 0;
        for (int i = 0; i < k; ++i) {
          for (int j = 0; j < k; ++j) sum += pixels[((240 + y) * k + i) * stride + ((320 + x) * k + j) * 3 + c];
        }
        cell[(y * 320 + x) * 3 + c] = static_cast<uint8_t>(sum / (k * k));
      }
    }
  }
  return cell;
}

// An area drawn into a page through the real loader looks like the unit
// pictures: in style 0 at the pictures' own size the same but for symbols
// (stretched by fills) and route shields' digits (set in the page's font);
// in style 1 at the canvas's three times, averaged like the canvas, also but
// for the casings and outlines, which are thin and black on paper.
TEST_F(VectorLoaderTest, AreaDrawnIntoAPageLooksLikeTheUnitPictures) {
  const auto bodies = ServiceNeighbourhood();
  struct Case {
    int style;
    int k;
    int tolerance;  // per channel
    size_t most_differing;
  };
  for (const Case& c : {Case{0, 1, 0, 320 * 240 / 50}, Case{1, 3, 96, 320 * 240 / 15}}) {
    const std::vector<uint8_t> unit = DirectPicture(bodies, c.style, {0, 0});
    ASSERT_EQ(unit.size(), 320u * 240 * 3);
    const std::vector<uint8_t> page = CentreCellOfAreaPage(NewObject(c.style).Get(), c.k);
    ASSERT_EQ(page.size(), unit.size()) << c.style;
    size_t differing = 0;
    for (size_t i = 0; i < unit.size(); i += 3) {
      bool differs = false;
      for (size_t b = i; b < i + 3; ++b) differs |= std::abs(page[b] - unit[b]) > c.tolerance;
      differing += differs;
    }
    EXPECT_LT(differing, c.most_differing) << "style " << c.style << ": pixels that differ from the unit picture";
  }
}

class RecordingLandNames : public com::Object<IVectorAccessCtrlCallback> {
 public:
  std::vector<std::pair<std::u16string, std::u16string>> names;
  HRESULT OnCompleteLandName(LONG, BSTR prefecture, BSTR municipality) override {
    names.emplace_back(automation::BstrView(prefecture), automation::BstrView(municipality));
    return S_OK;
  }
};

// Real places: the names of the stand-in's municipality data, and the scale
// masks of the data it serves there (as its own content reports them).
TEST_F(VectorLoaderTest, RealPlacesHaveTheirLandNamesAndScaleMasks) {
  auto object = NewObject(1);
  object->put_ScaleURL(Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetScaleMask.cgi?").Get());
  object->put_DivisionURL(Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetLandName.cgi?").Get());
  struct Place {
    const char* name;
    double longitude, latitude;
    std::u16string prefecture;
    std::vector<std::u16string> municipalities;  // any of these; none for no answer
  };
  const Place places[] = {
      {"Tokyo Station", 139.7671, 35.6812, u"東京都", {u"千代田区", u"中央区"}},
      {"Osaka Station", 135.4959, 34.7025, u"大阪府", {u"大阪市", u"大阪市北区", u"北区"}},
      {"Sapporo Station",
       141.3508,
       43.0687,
       u"北海道",
       {u"札幌市", u"札幌市北区", u"札幌市中央区", u"北区", u"中央区"}},
      {"Tokyo Bay", 139.80, 35.50, u"", {}},
  };
  std::string points;
  for (const Place& place : places) {
    points += " " + std::to_string(place.longitude) + " " + std::to_string(place.latitude);
  }
  std::istringstream expected_masks(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + SCALE_MASK_SCRIPT + points));
  for (const Place& place : places) {
    const auto longitude = static_cast<LONG>(place.longitude * 921600);
    const auto latitude = static_cast<LONG>(place.latitude * 921600);
    auto names = com::Make<RecordingLandNames>();
    EXPECT_EQ(object->RequestLandName(1, longitude, latitude, names.Get()), S_OK) << place.name;
    if (place.municipalities.empty()) {
      // No polygon holds it; a polygon without names would do as well.
      using Names = std::pair<std::u16string, std::u16string>;
      EXPECT_TRUE(names->names.empty() || names->names[0] == Names()) << place.name;
    } else {
      ASSERT_EQ(names->names.size(), 1u) << place.name;
      EXPECT_EQ(names->names[0].first, place.prefecture) << place.name;
      EXPECT_NE(std::find(place.municipalities.begin(), place.municipalities.end(), names->names[0].second),
                place.municipalities.end())
          << place.name << ": " << automation::Bstr(names->names[0].second).ToUtf8();
    }
    auto masks = com::Make<RecordingMapCallback>();
    EXPECT_EQ(object->RequestScaleMask(2, longitude, latitude, masks.Get()), S_OK);
    std::string mask;
    expected_masks >> mask;
    EXPECT_EQ(masks->calls, std::vector<std::string>{"Mask(2, 0x0000" + mask + ")"}) << place.name;
  }
}

}  // namespace
}  // namespace fenric_vector
