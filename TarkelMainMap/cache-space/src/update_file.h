// The update information file of the map server: an XML document whose
// element "MapDataInfo/Last-Modified" holds the date of the latest map data
// release as an HTTP date ("Mon, 02 Apr 2001 10:00:00 GMT").
#pragma once

#include <base/types.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace cache_space {

// The file is a few dozen bytes; a larger body than this is not read.
inline constexpr size_t kMaxUpdateFileBytes = 64 * 1024;

// The release date the file names; nullopt when the body is not a document
// (or is larger than kMaxUpdateFileBytes), has no such element, or its text
// has no comma or no valid date after it. The encoding comes from the
// document's byte order mark or declaration. Needs the registered XML
// document object.
std::optional<DATE> ReadReleaseDate(std::string_view body);

}  // namespace cache_space
