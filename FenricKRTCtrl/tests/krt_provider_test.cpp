/*
 * Drives the map provider as a client does: set the folder, Refresh, wait for the scan, then send
 * requests whose answers a RecordingCallback keeps. In the summaries, completed units and finds
 * carry -1 for no tile, 0 for a unit partly covered or not fully drawn, and 1 for a covered one.
 * Pictures are compared byte for byte with an outside composition of the same tiles, and the last
 * test creates the provider through its class id.
 */
#include "krt_access_ctrl.h"
#include "package_support.h"
#include "provider_support.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using fenric_krt::KrtAccessCtrl;
using krt_test::MakePackage;
using krt_test::RecordingCallback;
using krt_test::Tile;

// 25,600,000 >> 13 is 3125, and 3125 * 8192 / 6,400,000 gives the factor 4.
constexpr LONG kScale11 = 3125;              // level 11, level index 13, unit factor 4
constexpr int kUnitX = (0x1A800 + 40) & -4;  // unit codes inside the map grid
constexpr int kUnitY = (0x4400 + 28) & -4;

std::string Python() { return std::string(ZN_PYTHON) + " " UNIT_ORACLE " "; }

// A provider over `folder`, refreshed and done scanning.
com::ComPtr<KrtAccessCtrl> ProviderOver(const std::filesystem::path& folder) {
  auto provider = com::Make<KrtAccessCtrl>();
  auto bstr = automation::Bstr::FromUtf8(folder.string());
  EXPECT_EQ(provider->put_KRTFolder(bstr.Get()), S_OK);
  EXPECT_EQ(provider->Refresh(), S_OK);
  // The scan runs beside the caller, so requests sent before it ends could miss tiles.
  provider->WaitForScan();
  return provider;
}

TEST(KrtProvider, AFreshProviderAnswersWithoutAnIndex) {
  auto provider = com::Make<KrtAccessCtrl>();
  auto callback = com::Make<RecordingCallback>();
  LONG id = 0;
  for (LONG expected : {1, 2, 3}) {
    ASSERT_EQ(provider->GetRequestId(&id), S_OK);
    EXPECT_EQ(id, expected);
  }
  EXPECT_EQ(provider->GetRequestId(nullptr), E_POINTER);
  // Without an index each request still returns S_OK and reports through the callback; the unit
  // completes with -1 and no picture.
  EXPECT_EQ(provider->RequestUnit(1, kUnitX, kUnitY, kScale11, callback.Get()), S_OK);
  EXPECT_EQ(provider->RequestScaleMask(2, 0x1A800 + 1000, 0x4400 + 1000, callback.Get()), S_OK);
  EXPECT_EQ(provider->RequestFindUnit(3, kUnitX, kUnitY, kScale11, callback.Get()), S_OK);
  EXPECT_EQ(callback->Summary(),
            (std::vector<std::string>{"start 1 0", "complete 1 -1", "mask error 2 0", "find 3 -1"}));

  BSTR folder = nullptr;
  ASSERT_EQ(provider->get_KRTFolder(&folder), S_OK);
  // An unset folder comes back as an allocated empty string, not null, and the caller frees it.
  EXPECT_NE(folder, nullptr);
  EXPECT_EQ(SysStringLen(folder), 0u);
  SysFreeString(folder);
  EXPECT_EQ(provider->get_KRTFolder(nullptr), E_POINTER);
  // Starts at 1 so that the 0 read back proves the call wrote it.
  OLE_COLOR color = 1;
  EXPECT_EQ(provider->get_BackColor(&color), S_OK);
  EXPECT_EQ(color, 0u);
  BSTR message = nullptr;
  EXPECT_EQ(provider->GetErrorMessage(0, &message), E_NOTIMPL);
  EXPECT_EQ(provider->GetErrorMessage(0, nullptr), E_POINTER);
  EXPECT_EQ(provider->CancelUnit(1, callback.Get()), E_NOTIMPL);
  EXPECT_EQ(provider->CancelScaleMask(1, callback.Get()), E_NOTIMPL);
  EXPECT_EQ(provider->CancelFindUnit(1, callback.Get()), E_NOTIMPL);
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(provider->FindConnectionPoint(IMapRequestCallback::iid, point.ReleaseAndGetAddressOf()),
            CONNECT_E_NOCONNECTION);
}

TEST(KrtProvider, ComposedUnitsMatchPillowCompositions) {
  zn_testing::TempDir dir;
  const auto d = dir.path();
  zn_testing::RunCommand(Python() + "tile " + (d / "full.gif").string() + " 320 240 1 && " + Python() + "tile " +
                         (d / "half.gif").string() + " 160 240 2 && " + Python() + "tile " +
                         (d / "small.gif").string() + " 40 30 3");
  // The package table for the coloured case, as RGBQUADs.
  std::vector<uint8_t> palette;
  // Each entry is blue, green, red and a zero byte, with values wrapping at 256: entry 100 is 244,
  // 155, 132. The factors 5 and 9 are odd, so no two entries share a colour.
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 9), 0});
  {
    std::ofstream out(d / "palette.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(palette.data()), palette.size());
  }
  std::string colors;
  for (int i = 0; i < 256; ++i)
    colors += (i ? ", " : "") + std::string("[") + std::to_string(palette[i * 4 + 2]) + ", " +
              std::to_string(palette[i * 4 + 1]) + ", " + std::to_string(palette[i * 4]) + "]";
  auto gif = [&](const char* name) { return ", \"gif\": \"" + (d / name).string() + "\""; };

  struct Case {
    const char* name;
    std::string spec;
    std::string expected;  // the oracle's tile arguments
    LONG status;
  };
  const std::string full = (d / "full.gif").string(), half = (d / "half.gif").string();
  // In the halves case the chunks come at 0, 161 and 100, but the expected tiles at 0, 100 and
  // 161, because the table orders equal north edges by east edge. The tile at 100 fills column
  // 160, and the last one is drawn over it from column 161 on. The small GIF has a 320 x 240
  // rectangle but is drawn at its own 40 x 30 size, with background in the rest.
  const Case cases[] = {
      {"a covering tile", "{\"chunks\": [" + Tile(11, kUnitX, kUnitY, 0, 0, gif("full.gif")) + "]}",
       full + " 0 0 320 240", 1},
      {"a tile moved south-east, cut by the unit",
       "{\"chunks\": [" + Tile(11, kUnitX, kUnitY, 37, 21, gif("full.gif")) + "]}", full + " 37 21 357 261", 0},
      {"two halves a column apart, the later drawn over",
       R"({"tile_px": [160, 240], "tile11": [1800, 2400], "chunks": [)" +
           Tile(11, kUnitX, kUnitY, 0, 0, gif("half.gif")) + ", " + Tile(11, kUnitX, kUnitY, 161, 0, gif("half.gif")) +
           ", " + Tile(11, kUnitX, kUnitY, 100, 0, gif("half.gif")) + "]}",
       half + " 0 0 160 240 " + half + " 100 0 260 240 " + half + " 161 0 321 240", 1},
      {"package colours",
       R"({"chunks": [{"tag": "C-", "colors": [)" + colors + "]}, " + Tile(11, kUnitX, kUnitY, 0, 0, gif("full.gif")) +
           "]}",
       full + " 0 0 320 240 " + (d / "palette.bin").string(), 1},
      {"a tile smaller than its rectangle", "{\"chunks\": [" + Tile(11, kUnitX, kUnitY, 5, 5, gif("small.gif")) + "]}",
       (d / "small.gif").string() + " 5 5 325 245", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps the previous package out of the scan; the GIFs and the palette
    // stay outside it.
    std::filesystem::remove_all(d / "maps");
    std::filesystem::create_directory(d / "maps");
    MakePackage(d / "maps" / "a.krt", c.spec);
    auto provider = ProviderOver(d / "maps");
    // A COLORREF is 0x00bbggrr, so this is red 153, green 102, blue 51, the numbers the oracle
    // gets below.
    provider->put_BackColor(0x00336699);
    auto callback = com::Make<RecordingCallback>();
    ASSERT_EQ(provider->RequestUnit(7, kUnitX, kUnitY, kScale11, callback.Get()), S_OK);
    ASSERT_EQ(callback->Summary(),
              (std::vector<std::string>{"start 7 0", "complete 7 " + std::to_string(c.status) + " picture"}));
    zn_testing::RunCommand(Python() + "compose " + (d / "expected.rgb").string() + " 153 102 51 " + c.expected);
    const auto expected = zn_testing::ReadBytes(d / "expected.rgb");
    const auto& ours = callback->answers[1].rgb;
    ASSERT_EQ(ours.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); ++i) differing += ours[i] != static_cast<uint8_t>(expected[i]);
    EXPECT_EQ(differing, 0u);
  }
}

TEST(KrtProvider, CoverageMasksAndLevels) {
  zn_testing::TempDir dir;
  const auto maps = dir.path() / "maps";
  std::filesystem::create_directory(maps);
  // Level 0 and level 13 tiles over one point, and a level -1 tile.
  const int x13 = kUnitX + 1, y13 = kUnitY + 1;
  // Masking aligns the corner to the unit of each level: 1 << 13 = 8192 codes at level 0 and
  // 16,384 at level -1.
  MakePackage(maps / "a.krt", "{\"chunks\": [" + Tile(0, x13 & -8192, y13 & -8192) + ", " + Tile(13, x13, y13) + ", " +
                                  Tile(-1, x13 & -16384, y13 & -16384) + "]}");
  MakePackage(maps / "b.krt",
              R"({"tile_px": [160, 240], "tile11": [1800, 2400], "chunks": [)" + Tile(11, kUnitX, kUnitY) + "]}");
  auto provider = ProviderOver(maps);
  auto callback = com::Make<RecordingCallback>();
  // Multiplying by 900 and 600 turns codes into positions; the 10 moves the point inside the unit,
  // and dividing again gives the same codes.
  provider->RequestScaleMask(1, x13 * 900 + 10, y13 * 600 + 10, callback.Get());
  provider->RequestFindUnit(2, kUnitX, kUnitY, kScale11, callback.Get());                // half covered
  provider->RequestFindUnit(3, x13 & -16384, y13 & -16384, 12'800'000, callback.Get());  // level index 1
  provider->RequestFindUnit(4, kUnitX + 4, kUnitY, kScale11, callback.Get());            // level has tiles elsewhere
  provider->RequestFindUnit(5, kUnitX, kUnitY, 1000, callback.Get());                    // no such level
  provider->RequestUnit(6, kUnitX + 4, kUnitY, kScale11, callback.Get());
  // Mask bit 13 - level stands for a level: 0x4000 is level -1, 0x2000 level 0, 0x0004 level 11
  // and 0x0001 level 13. Request 6 has no tile in its unit but still gets a picture, unlike a
  // request to a provider without an index.
  EXPECT_EQ(callback->Summary(),
            (std::vector<std::string>{"mask 1 " + std::to_string(0x2001 | 0x4000 | 0x0004), "find 2 0", "find 3 1",
                                      "find 4 -1", "find 5 -1", "start 6 0", "complete 6 -1 picture"}));
}

// The scale mask looks for tiles in the unit box holding the point with its
// codes aligned to the unit factor from code 0, not from the plot grid's
// origin (0x1A800, 0x4400). At 1:3,200,000 (factor 4096) the two differ in
// both directions: the point below lies in the box [110592, 114688) x
// [24576, 28672) but in the plot unit [108544, 112640) x [21504, 25600).
TEST(KrtProvider, ScaleMaskBoxesAreAlignedFromCodeZero) {
  constexpr int kPointX = 110692, kPointY = 24676;
  struct Case {
    const char* name;
    int tile_x, tile_y;  // codes of a quarter-unit tile's south-west corner
    ULONG mask;
  };
  // A tile spans 1800 << 10 positions, or 2048 codes, half the factor of 4096; its height works
  // out the same. The third tile takes x 108544 to 110592, so it ends right at the aligned box's
  // west edge. 0x1000 is bit 12, that is 13 - 1 for level 1.
  const Case cases[] = {
      {"a tile holding the point", 110592, 24576, 0x1000},
      {"a tile of the aligned box away from the point, outside its plot unit", 112640, 26624, 0x1000},
      {"a tile of the point's plot unit outside the aligned box", 108544, 21504, 0},
  };
  zn_testing::TempDir dir;
  const auto maps = dir.path() / "maps";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(maps);
    std::filesystem::create_directory(maps);
    MakePackage(maps / "a.krt",
                R"({"tile_px": [160, 120], "tile11": [1800, 1200], "chunks": [{"tag": "L-", "level": 1, "x": )" +
                    std::to_string(c.tile_x * 900) + ", \"y\": " + std::to_string(c.tile_y * 600) + "}]}");
    auto provider = ProviderOver(maps);
    auto callback = com::Make<RecordingCallback>();
    provider->RequestScaleMask(1, kPointX * 900 + 5, kPointY * 600 + 5, callback.Get());
    EXPECT_EQ(callback->Summary(), std::vector<std::string>{"mask 1 " + std::to_string(c.mask)});
  }
}

TEST(KrtProvider, ARefusedFileEndsTheScanAndUnreadableTilesLowerTheStatus) {
  zn_testing::TempDir dir;
  const auto maps = dir.path() / "maps";
  std::filesystem::create_directory(maps);
  // The payload is one byte that is no GIF. The scan indexes it all the same, so the failure shows
  // when the unit is drawn: covered, yet status 0. The upper-case extension is picked up too.
  MakePackage(maps / "B.KRT", "{\"chunks\": [" + Tile(11, kUnitX, kUnitY, 0, 0, R"(, "data": "00")") + "]}");
  auto provider = ProviderOver(maps);
  auto callback = com::Make<RecordingCallback>();
  provider->RequestUnit(1, kUnitX, kUnitY, kScale11, callback.Get());  // covered, but the tile does not decode
  // The temporary stream closes at the end of the statement, so the file is written before Refresh
  // looks at the folder. Its refusal leaves the tile of B.KRT out of the new index, hence -1 for
  // the find.
  std::ofstream(maps / "a.krt") << "not a package";
  provider->Refresh();
  provider->WaitForScan();
  provider->RequestFindUnit(2, kUnitX, kUnitY, kScale11, callback.Get());
  EXPECT_EQ(callback->Summary(), (std::vector<std::string>{"start 1 0", "complete 1 0 picture", "find 2 -1"}));
}

TEST(KrtProvider, RefreshDuringAScanStartsOver) {
  zn_testing::TempDir dir;
  const auto maps = dir.path() / "maps";
  std::filesystem::create_directory(maps);
  // The 40 packages hold 50 tiles each, one per unit: t counts east and i north, four codes a
  // step.
  for (int i = 0; i < 40; ++i) {
    std::string chunks;
    for (int t = 0; t < 50; ++t) chunks += (t ? ", " : "") + Tile(11, kUnitX + 4 * t, kUnitY + 4 * i);
    MakePackage(maps / ("p" + std::to_string(i) + ".krt"), "{\"chunks\": [" + chunks + "]}");
  }
  auto provider = com::Make<KrtAccessCtrl>();
  auto bstr = automation::Bstr::FromUtf8(maps.string());
  provider->put_KRTFolder(bstr.Get());
  provider->Refresh();
  // There is no wait between the two calls: this one may find the first scan still running, and
  // WaitForScan must then wait for the restarted one.
  provider->Refresh();
  provider->WaitForScan();
  auto callback = com::Make<RecordingCallback>();
  provider->RequestFindUnit(1, kUnitX + 4 * 49, kUnitY + 4 * 39, kScale11, callback.Get());
  EXPECT_EQ(callback->Summary(), (std::vector<std::string>{"find 1 1"}));
  // Released in the middle of a scan: the scan stops and the object goes.
  provider->Refresh();
  provider = nullptr;
}

TEST(KrtProvider, CreatedByItsClassAnswersItsInterfaces) {
  com::ComPtr<IUnknown> object;
  // Goes through class activation rather than com::Make, so the class must be registered where the
  // test runs.
  ASSERT_EQ(com::CreateInstance(CLSID_KRTAccessCtrl, &object, CLSCTX_INPROC_SERVER), S_OK);
  for (const IID* iid : {&IUnknown::iid, &IConnectionPointContainer::iid, &IMapRequest::iid, &IKRTAccessCtrl::iid}) {
    com::ComPtr<IUnknown> other;
    EXPECT_EQ(object->QueryInterface(*iid, reinterpret_cast<void**>(other.ReleaseAndGetAddressOf())), S_OK);
  }
  CLSID clsid{};
  ASSERT_EQ(com::ClsidFromProgId("Vlr.Geodeck.Core.FenricKRTCtrl", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_KRTAccessCtrl);
}

}  // namespace
