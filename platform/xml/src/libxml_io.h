// Reading and writing whole documents with libxml2, with the safe settings:
// no network, no DTD (a document type declaration is refused before any of it
// is read, so no entity is declared, expanded or fetched), and limits on size,
// depth and attributes checked before parsing (document_limits.h).
#pragma once

#include "document_limits.h"

#include <base/hresult.h>

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>

namespace zn_xml {

// Parses `bytes` in the encoding they declare (UTF-8 without a declaration;
// "Shift_JIS" is read as the Windows Japanese code page). With `utf8_text`
// the bytes are UTF-8 whatever they declare, and the declared encoding is
// still recorded for saving. Returns null for anything that is not a
// well-formed document within the limits.
xmlDocPtr ParseDocument(std::string_view bytes, bool utf8_text, const DocumentLimits& limits = kDocumentLimits);

// Reads a regular file of at most `max_bytes`. Whatever else is at the path
// (a FIFO, a device) is refused without waiting on it.
std::optional<std::string> ReadDocumentFile(const std::string& path, size_t max_bytes);

// Serialises the document in the encoding it declared (UTF-8 when it declared
// none), indented, with an XML declaration only when the document was loaded
// with one.
std::optional<std::string> SerializeDocument(xmlDocPtr doc);

// Replaces `path` with `bytes` atomically: a temporary file in the same
// folder, written, flushed to disk, given the mode of the file it replaces
// (or the usual mode of a new file), then renamed over the destination. A
// destination without the owner's write permission is read-only and is not
// replaced (E_ACCESSDENIED).
HRESULT WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace zn_xml
