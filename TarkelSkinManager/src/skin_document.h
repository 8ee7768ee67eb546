// One loaded skin file: items found by object identifier, their free-form
// values, their rectangles resolved from Absolute and Relative edges, and
// window items resized in memory.
//
// Items are `Skin/ObjectItem` elements (window items) and the `ObjectItem`
// elements nested in them (parts, named "Window.Part"); the first item in
// document order with an identifier wins. Each rectangle resolution keeps the
// rectangles it has resolved (so a wide web of references costs each item
// once) and the items it is resolving (so a reference back to one of them, a
// cycle, fails that edge, which then counts as 0); references nest at most
// kMaxReferenceDepth items deep, and the edge that would go deeper fails too.
#pragma once

#include "natural_size.h"

#include <com/ptr.h>
#include <gdi/types.h>
#include <xml/xmldom.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace tarkel_skin {

inline constexpr size_t kMaxReferenceDepth = 256;

class SkinDocument {
 public:
  // Reads the skin file at `path`, a full path ("\" counts as a separator).
  // The base directory becomes the file's folder even when the file does not
  // parse, which leaves an empty document. E_FAIL for a path that is not
  // full or a file that does not load.
  HRESULT Load(const std::string& path);
  // The skin file's folder with a trailing "/"; empty before the first Load.
  const std::string& base_directory() const { return base_directory_; }

  // The text at the relative `path` under the item; nothing when the item or
  // the node is missing or the text is empty.
  std::optional<std::u16string> Info(const std::u16string& id, const std::u16string& path);
  // The item's rectangle; a part's relative to its window's left and top.
  // Nothing when the item or a part's window is missing.
  std::optional<RECT> Rect(const std::u16string& id);
  // Writes the rectangle into the Absolute edges of the window item `id`.
  // E_FAIL for a part, a missing item, or an edge that is not Absolute (the
  // edges before it keep what was written).
  HRESULT Resize(const std::u16string& id, const RECT& rect);

 private:
  // What one rectangle resolution carries through its references.
  struct Resolution {
    std::u16string context;  // the window whose parts may be referenced
    std::map<std::u16string, std::optional<RECT>> resolved;
    std::set<std::u16string> resolving;
  };

  // A window item and its parts, each the first with its identifier.
  struct Window {
    com::ComPtr<IXMLDOMNode> node;
    std::map<std::u16string, com::ComPtr<IXMLDOMNode>> parts;
  };

  void IndexItems();
  com::ComPtr<IXMLDOMNode> FindItem(const std::u16string& id, std::u16string* context) const;
  std::optional<RECT> Resolve(const std::u16string& id, Resolution* resolution);
  std::optional<RECT> ResolveItem(IXMLDOMNode* item, const std::u16string& id, Resolution* resolution);
  std::optional<int32_t> EdgeValue(IXMLDOMNode* edge, int edge_index, Resolution* resolution);
  SIZE NaturalSize(IXMLDOMNode* item, const std::u16string& id);

  std::string base_directory_;
  com::ComPtr<IXMLDOMDocument> document_;
  std::map<std::u16string, Window> windows_;
  std::map<std::u16string, SIZE> natural_sizes_;
};

}  // namespace tarkel_skin
