// Masks made by netpbm, and regions and masks shown as rows of pixels ('#'
// inside or black, '.' outside or white) so that a difference reads at once.
#pragma once

#include <automation/bstr.h>
#include <com/ptr.h>
#include <gdi/region.h>
#include <kernel/codepage.h>
#include <ole/picture.h>
#include <zn_testing/oracle.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace skin_window_test {

using Rows = std::vector<std::string>;

// Runs a netpbm pipeline writing `path`.
inline void MakePicture(const std::filesystem::path& path, const std::string& pipeline) {
  std::filesystem::create_directories(path.parent_path());
  zn_testing::RunCommand(pipeline + " > '" + path.string() + "' 2>/dev/null");
  ASSERT_TRUE(std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) << pipeline;
}

// The pixels of a PBM file as netpbm's plain form lists them.
inline Rows PlainPbmRows(const std::filesystem::path& pbm) {
  const std::string plain = zn_testing::RunCommand("pnmtoplainpnm '" + pbm.string() + "'");
  size_t at = plain.find('\n');  // after "P1"
  int width = 0, height = 0;
  if (at == std::string::npos || sscanf(plain.c_str() + at, "%d %d", &width, &height) != 2) return {};
  at = plain.find('\n', at + 1);
  Rows rows(height, std::string(width, '.'));
  int n = 0;
  for (size_t i = at; i < plain.size() && n < width * height; ++i) {
    if (plain[i] == '0' || plain[i] == '1') {
      rows[n / width][n % width] = plain[i] == '1' ? '#' : '.';
      ++n;
    }
  }
  return rows;
}

// The pixels of (0, 0) .. (width, height) in `region`.
inline Rows RegionRows(HRGN region, int width, int height) {
  Rows rows(height, std::string(width, '.'));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (region && PtInRegion(region, x, y)) rows[y][x] = '#';
    }
  }
  return rows;
}

inline com::ComPtr<IPicture> LoadPicture(const std::filesystem::path& path) {
  com::ComPtr<IPicture> picture;
  const std::u16string wide = kernel::Utf8ToUtf16Lossy(path.string());
  EXPECT_EQ(
      OleLoadPicturePath(wide.c_str(), nullptr, 0, 0, IPicture::iid, reinterpret_cast<void**>(picture.GetAddressOf())),
      S_OK)
      << path;
  return picture;
}

}  // namespace skin_window_test
