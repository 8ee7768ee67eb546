// The map access object over its real providers: the local map provider on
// packages written by the independent package generator, and the vector map
// object on the real loader program and the map service stand-in on
// loopback. The pictures that reach a consumer are the local units as Pillow
// composes them, or the stand-in's units as its data draws directly.
#include "krt_access_ctrl.h"
#include "loader_program.h"
#include "loader_session.h"
#include "map_access_ctrl.h"
#include "mesh_key.h"
#include "package_support.h"
#include "provider_support.h"
#include "servers.h"
#include "service_pictures.h"
#include "vector_access_ctrl.h"

#include <automation/bstr.h>
#include <gdi/resource.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using automation::Bstr;
using krt_test::MakePackage;
using krt_test::RecordingCallback;
using krt_test::Tile;
using Summary = std::vector<std::string>;

// The stand-in's neighbourhood: its centre unit at 1:25,000 (local level 8).
constexpr LONG kScale = 25000;
constexpr int kLevel = 8;
constexpr int kUnit = 32;
const fenric_vector::MeshUnitOrigin kCentre = *fenric_vector::MeshKeyOrigin(533946, 5, 1, 1);
// Open sea south of Honshu (142 E, 33 N), where the stand-in has no unit at
// 1:25,000; its codes lie on the plot grid and on multiples of 32 alike.
constexpr int kSeaX = 142 * 1024, kSeaY = 33 * 1536;
constexpr LONG kNoData = static_cast<LONG>(0x80000000);
constexpr OLE_COLOR kBackColor = 0x00336699;

size_t RequestsLogged(const std::filesystem::path& log) {
  std::ifstream in(log);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.find("GET /cgi-bin/") != std::string::npos;
  return lines;
}

// A unit picture as RGB rows top down, from the bottom-up BGR bytes the
// stand-in's units are drawn into.
std::vector<uint8_t> TopDownRgb(const std::vector<uint8_t>& bottom_up_bgr) {
  std::vector<uint8_t> rgb;
  for (int y = 239; y >= 0; --y) {
    const uint8_t* row = bottom_up_bgr.data() + y * 960;
    for (int x = 0; x < 320; ++x) rgb.insert(rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
  }
  return rgb;
}

class AccessLoaderTest : public loader_testing::LoaderProgramTest {
 protected:
  void SetUp() override {
    LoaderProgramTest::SetUp();
    ASSERT_EQ(session_.Open(port_, cache_.path().string()), S_OK);
    ASSERT_EQ(session_.loader->put_NetworkConnect(VARIANT_TRUE), S_OK);

    // The packages: a tile covering the unit east of the neighbourhood, one
    // moved into the centre unit, and one moved into the sea unit.
    const auto d = dir_.path();
    zn_testing::RunCommand(Oracle() + "tile " + gif_.string() + " 320 240 1");
    std::filesystem::create_directory(maps_);
    const std::string gif = ", \"gif\": \"" + gif_.string() + "\"";
    MakePackage(maps_ / "a.krt", "{\"chunks\": [" + Tile(kLevel, kCentre.X + 2 * kUnit, kCentre.Y, 0, 0, gif) + ", " +
                                     Tile(kLevel, kCentre.X, kCentre.Y, 37, 21, gif) + ", " +
                                     Tile(kLevel, kSeaX, kSeaY, 37, 21, gif) + "]}");

    // Set up through the object's sites, as a program does.
    access_ = com::Make<fenric_access::MapAccessCtrl>(local_, vector_);
    com::ComPtr<IKRTAccessCtrl> local;
    ASSERT_EQ(access_->GetKRTSite(IKRTAccessCtrl::iid, local.ReleaseAndGetVoidAddress()), S_OK);
    local->put_KRTFolder(Bstr::FromUtf8(maps_.string()).Get());
    local->put_BackColor(kBackColor);
    com::ComPtr<IObjectWithSite> vector_site;
    ASSERT_EQ(access_->GetVectorSite(IObjectWithSite::iid, vector_site.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(vector_site->SetSite(session_.requests.Get()), S_OK);
    com::ComPtr<IVectorAccessCtrl> vector;
    ASSERT_EQ(access_->GetVectorSite(IVectorAccessCtrl::iid, vector.ReleaseAndGetVoidAddress()), S_OK);
    vector->put_MapURL(Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetDisp.cgi?").Get());
    vector->put_ScaleURL(Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetScaleMask.cgi?").Get());
    vector->put_MapStyle(1);
    ASSERT_EQ(access_->Refresh(), S_OK);
    local_->WaitForScan();
  }

  static std::string Oracle() { return std::string(ZN_PYTHON) + " " UNIT_ORACLE " "; }

  // The unit Pillow composes from the tile placed at `rect` (left top right bottom).
  std::vector<uint8_t> LocalUnit(const std::string& rect) {
    const auto out = dir_.path() / "expected.rgb";
    zn_testing::RunCommand(Oracle() + "compose " + out.string() + " 153 102 51 " + gif_.string() + " " + rect);
    const std::string bytes = zn_testing::ReadBytes(out);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  // One unit request; the consumer's answers.
  com::ComPtr<RecordingCallback> AskUnit(LONG id, int x, int y) {
    auto consumer = com::Make<RecordingCallback>();
    EXPECT_EQ(access_->RequestUnit(id, x, y, kScale, consumer.Get()), S_OK);
    return consumer;
  }

  zn_testing::TempDir cache_;
  zn_testing::TempDir dir_;
  const std::filesystem::path maps_ = dir_.path() / "maps";
  const std::filesystem::path gif_ = dir_.path() / "tile.gif";
  const std::filesystem::path log_ = dir_.path() / "requests.log";
  inet_testing::ChildProcess server_{
      {"/bin/sh", "-c", "exec " ZN_PYTHON " " MAP_SERVICE " --port 0 --verbose 2>" + log_.string()}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  loader_testing::LoaderSession session_;
  com::ComPtr<fenric_krt::KrtAccessCtrl> local_ = com::Make<fenric_krt::KrtAccessCtrl>();
  com::ComPtr<fenric_vector::VectorAccessCtrl> vector_ =
      com::Make<fenric_vector::VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
  com::ComPtr<fenric_access::MapAccessCtrl> access_;
};

TEST_F(AccessLoaderTest, LocalUnitsFirstThenTheServersUnits) {
  const std::vector<uint8_t> partial_centre = LocalUnit("37 21 357 261");

  // Without network access the partial local unit is the answer.
  auto consumer = AskUnit(1, kCentre.X, kCentre.Y);
  ASSERT_EQ(consumer->Summary(), (Summary{"start 1 0", "complete 1 0 picture"}));
  EXPECT_TRUE(consumer->answers[1].rgb == partial_centre) << "not the local unit";
  EXPECT_EQ(RequestsLogged(log_), 0u);

  // With it, the stand-in's unit replaces the partial one. Its neighbours
  // come first, so that their labels are drawn and the unit is complete.
  access_->put_NetworkConnect(VARIANT_TRUE);
  for (int n = -1; n <= 1; ++n) {
    for (int e = -1; e <= 1; ++e) {
      if (e != 0 || n != 0) AskUnit(2, kCentre.X + e * kUnit, kCentre.Y + n * kUnit);
    }
  }
  consumer = AskUnit(3, kCentre.X, kCentre.Y);
  ASSERT_EQ(consumer->Summary(), (Summary{"start 3 0", "complete 3 1 picture"}));
  const auto direct = fenric_vector::DirectPicture(fenric_vector::ServiceNeighbourhood(), 1, {0, 0});
  ASSERT_EQ(direct.size(), 320u * 240 * 3);
  EXPECT_TRUE(consumer->answers[1].rgb == TopDownRgb(direct)) << "not the stand-in's unit";

  // A unit complete locally is answered without asking the stand-in.
  const size_t requests = RequestsLogged(log_);
  EXPECT_GT(requests, 0u);
  consumer = AskUnit(4, kCentre.X + 2 * kUnit, kCentre.Y);
  ASSERT_EQ(consumer->Summary(), (Summary{"start 4 0", "complete 4 1 picture"}));
  EXPECT_TRUE(consumer->answers[1].rgb == LocalUnit("0 0 320 240")) << "not the local unit";
  EXPECT_EQ(RequestsLogged(log_), requests);
}

TEST_F(AccessLoaderTest, WhereTheStandInHasNoData) {
  access_->put_NetworkConnect(VARIANT_TRUE);
  // The partial local unit, with find status 0, after the stand-in's 404.
  auto consumer = AskUnit(1, kSeaX, kSeaY);
  ASSERT_EQ(consumer->Summary(), (Summary{"start 1 0", "complete 1 0 picture"}));
  EXPECT_TRUE(consumer->answers[1].rgb == LocalUnit("37 21 357 261")) << "not the local unit";
  // Nothing local either: no data.
  consumer = AskUnit(2, kSeaX + 10 * kUnit, kSeaY);
  EXPECT_EQ(consumer->Summary(), (Summary{"start 2 0", "error 2 " + std::to_string(kNoData)}));
  EXPECT_GT(RequestsLogged(log_), 0u);

  // The scale mask there: the stand-in's bits and the local tile's level.
  std::istringstream expected(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " SCALE_MASK_SCRIPT " 142 33"));
  std::string server_mask;
  expected >> server_mask;
  const ULONG mask = std::stoul(server_mask, nullptr, 16) | (0x8000u >> (kLevel + 2));
  consumer = com::Make<RecordingCallback>();
  ASSERT_EQ(access_->RequestScaleMask(3, kSeaX * 900 + 5, kSeaY * 600 + 5, consumer.Get()), S_OK);
  EXPECT_EQ(consumer->Summary(), Summary{"mask 3 " + std::to_string(mask)});
  // Find-unit: the vector map object refuses it, so the local answer stands.
  consumer = com::Make<RecordingCallback>();
  access_->RequestFindUnit(4, kSeaX, kSeaY, kScale, consumer.Get());
  access_->RequestFindUnit(5, kSeaX + 10 * kUnit, kSeaY, kScale, consumer.Get());
  EXPECT_EQ(consumer->Summary(), (Summary{"find 4 0", "find 5 -1"}));
}

}  // namespace
