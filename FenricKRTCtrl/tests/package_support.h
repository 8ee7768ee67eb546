// Packages for tests, written by the independent generator in testing/krtpack.
#pragma once

#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace krt_test {

// Writes the package that the JSON `spec` describes to `path`.
inline std::filesystem::path MakePackage(const std::filesystem::path& path, const std::string& spec) {
  const auto spec_path = path.string() + ".json";
  std::ofstream(spec_path) << spec;
  zn_testing::RunCommand(std::string(ZN_PYTHON) + " " KRT_GENERATOR " '" + spec_path + "' '" + path.string() + "'");
  std::filesystem::remove(spec_path);
  return path;
}

// A tile chunk covering the unit (ux, uy) at `level`, moved east and south
// by whole pixels, with `extra` JSON fields.
inline std::string Tile(int level, int ux, int uy, int dx = 0, int dy = 0, const std::string& extra = "") {
  return "{\"tag\": \"L-\", \"level\": " + std::to_string(level) + ", \"unit\": [" + std::to_string(ux) + ", " +
         std::to_string(uy) + "], \"pixels\": [" + std::to_string(dx) + ", " + std::to_string(dy) + "]" + extra + "}";
}

}  // namespace krt_test
