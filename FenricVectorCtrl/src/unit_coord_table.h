// Mapping of unit-local coordinates to canvas pixels.
//
// A unit-local coordinate v counts 256 steps across a data unit (0 is the
// west or south edge, 255 the east or north edge); -512..767 reach two units
// beyond each edge. For a canvas of W x H pixels at magnification m the pixel
// is x = v * W * m / 255 and y = (255 - v) * H * m / 255, so y grows downward.
// The tables hold both for every magnification 1, 2, 4, 8, 16 and 32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fenric_vector {

class UnitCoordTable {
 public:
  static constexpr int32_t kMinCoord = -512;
  static constexpr int32_t kMaxCoord = 767;
  static constexpr int32_t kMaxMagnification = 32;

  // W x H is the canvas of one unit at magnification 1. Magnification 1 is selected.
  UnitCoordTable(int32_t width, int32_t height);

  // Selects the tables of magnification m. False, and nothing changes, when
  // m is not one of 1, 2, 4, 8, 16, 32.
  bool SelectMagnification(int32_t m);

  int32_t magnification() const { return magnification_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  static bool Contains(int32_t v) { return v >= kMinCoord && v <= kMaxCoord; }

  // Pixel of coordinate v at the selected magnification; v must satisfy Contains.
  int32_t X(int32_t v) const { return x_[v - kMinCoord]; }
  int32_t Y(int32_t v) const { return y_[v - kMinCoord]; }

 private:
  static constexpr size_t kCoordCount = kMaxCoord - kMinCoord + 1;
  static constexpr size_t kLevels = 6;  // magnifications 1 .. 32

  int32_t width_;
  int32_t height_;
  std::vector<int32_t> tables_;  // per level: kCoordCount x values, then kCoordCount y values
  int32_t magnification_ = 1;
  const int32_t* x_ = nullptr;
  const int32_t* y_ = nullptr;
};

}  // namespace fenric_vector
