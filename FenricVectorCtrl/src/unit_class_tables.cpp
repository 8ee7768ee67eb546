/*
 * Maps class indexes to object classes through constant arrays, with separate base and city sets
 * for line table B and for areas. ClassAt does the bounds-checked lookup on whichever span it is
 * given.
 */
#include "unit_class_tables.h"

namespace fenric_vector {

namespace {

constexpr int32_t kLineA[] = {40, 41, 42, 43, 44, 45, 46, -1};
constexpr int32_t kLineBBase[] = {34, 35, 36, 37, 38, 16, 39, -1};
constexpr int32_t kLineBCity[] = {35, 36, 99, 37, 38, 101, 93, 100, -1};
constexpr int32_t kAreaBase[] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, -1};
// An entry's position is its index, so entries must keep their places and repeats must stay: 106
// answers both index 33 and index 34.
constexpr int32_t kAreaCity[] = {72, 73, 74,  75,  76,  77,  16,  18,  19,  17,  78, 81,  84, 85,
                                 83, 82, 80,  79,  88,  87,  89,  96,  94,  90,  91, 86,  95, 92,
                                 97, 98, 103, 104, 105, 106, 106, 102, 101, 109, 93, 108, -1};
constexpr int32_t kLabel[] = {47, 48, 49, 50, 52, 47, 47, 47, 51, -1};

}  // namespace

// Constant initialisation fills the spans before any dynamic initialiser runs, so a decoder built
// as a static object elsewhere never copies an empty one.
constinit const ClassTable kLineClassTableA{kLineA};
constinit const ClassTable kLineClassTableBBase{kLineBBase};
constinit const ClassTable kLineClassTableBCity{kLineBCity};
constinit const ClassTable kAreaClassTableBase{kAreaBase};
constinit const ClassTable kAreaClassTableCity{kAreaCity};
constinit const ClassTable kLabelClassTable{kLabel};

// With kLineA, index 6 gives 46, index 7 meets the -1 and index 8 fails the size test.
std::optional<uint8_t> ClassAt(ClassTable table, uint32_t index) {
  if (index >= table.size() || table[index] < 0) return std::nullopt;
  return static_cast<uint8_t>(table[index]);
}

}  // namespace fenric_vector
