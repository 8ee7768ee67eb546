// Palette files of the vector map: XML with a root `colors` of `color` elements,
// each with an `id` child (decimal 0-255) and an `rgb` child ("#rrggbb").
#pragma once

#include <array>
#include <string>

#include <base/hresult.h>
#include <gdi/types.h>

#include "default_palette.h"

namespace fenric_vector {

// Reads a palette file into `palette`. Entries the file does not list are
// black; ids outside 0-255 are skipped; the same id twice keeps the last.
// E_FAIL, and `palette` unchanged, when the file cannot be read as XML, a
// `color` lacks its `id` or `rgb`, an `id` is not a decimal integer (spaces
// around it and a sign allowed) or an `rgb` does not give all three fields.
// The file is parsed as a local file only, without external entities or DTDs.
HRESULT ImportPaletteFile(const std::string& path, Palette* palette);

// Writes all 256 entries in order, `rgb` in lower case, with no XML
// declaration; the HRESULT of the step that failed.
HRESULT ExportPaletteFile(const std::string& path, const Palette& palette);

}  // namespace fenric_vector
