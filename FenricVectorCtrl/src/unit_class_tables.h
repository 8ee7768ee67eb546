// Object classes of the codes of a vector unit, one table per kind of record.
// Each table ends with the end entry -1, which names no class.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace fenric_vector {

using ClassTable = std::span<const int32_t>;

extern const ClassTable kLineClassTableA;
extern const ClassTable kLineClassTableBBase;
extern const ClassTable kLineClassTableBCity;
extern const ClassTable kAreaClassTableBase;
extern const ClassTable kAreaClassTableCity;
extern const ClassTable kLabelClassTable;

// The class at `index`; none when the index reaches the end entry or lies past it.
std::optional<uint8_t> ClassAt(ClassTable table, uint32_t index);

}  // namespace fenric_vector
