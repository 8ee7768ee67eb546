/*
 * Reads a skin's XML and answers for its windows and their parts: texts, rectangles and new window
 * positions. Load fills the index that FindItem searches, so no item is found before a load
 * succeeds. Rect goes through Resolve, ResolveItem and EdgeValue, and a Relative edge leads back
 * into Resolve for the item it names. The Resolution passed along holds the window in question,
 * the items in progress and the finished rectangles. Edges that are absent are worked out from the
 * natural size of the item's picture.
 */
#include "skin_document.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <kernel/codepage.h>
#include <shell/path.h>
#include <xml/client.h>

#include <array>
#include <cstdint>
#include <limits>

namespace tarkel_skin {
namespace {

using automation::Bstr;
using Edges = std::array<int32_t, 4>;  // left, top, right, bottom

// The edge elements and the sides a Relative edge may name, both in the
// order left, top, right, bottom: an edge takes a side of its own axis.
constexpr const char16_t* kEdgePaths[] = {u"Layout/LeftPos", u"Layout/TopPos", u"Layout/RightPos", u"Layout/BottomPos"};
constexpr std::u16string_view kSides[] = {u"Left", u"Top", u"Right", u"Bottom"};

// Callers add in 64 bits and narrow here, so a sum outside the 32-bit range ends at the nearest
// limit and does not overflow.
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

Edges EdgesOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT RectOf(const Edges& e) { return {e[0], e[1], e[2], e[3]}; }

// Null stands both for a failed query and for a path that matches nothing; callers treat the two
// alike.
com::ComPtr<IXMLDOMNode> Child(IXMLDOMNode* node, std::u16string_view path) {
  com::ComPtr<IXMLDOMNode> child;
  if (FAILED(node->selectSingleNode(Bstr(path).Get(), child.GetAddressOf()))) return nullptr;
  return child;
}

// An element without text gives an empty string; no value is returned when the text cannot be
// read.
std::optional<std::u16string> TextOf(IXMLDOMNode* node) {
  Bstr text;
  if (FAILED(node->get_text(text.ReleaseAndGetAddressOf()))) return std::nullopt;
  return std::u16string(text.View());
}

// The text of the child at `path`; nothing when there is no such child.
std::optional<std::u16string> ChildText(IXMLDOMNode* node, std::u16string_view path) {
  com::ComPtr<IXMLDOMNode> child = Child(node, path);
  return child ? TextOf(child.Get()) : std::nullopt;
}

// Integer text as the variant conversion reads it: optionally signed decimal.
std::optional<int32_t> ToInt32(const std::u16string& text) {
  Bstr bstr(text);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  // The variant only borrows the string, which bstr still owns and frees, so it must not be
  // cleared here.
  source.bstrVal = bstr.Get();
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, &source, 0, VT_I4))) return std::nullopt;
  return number.lVal;
}

// A node that is no element, a missing attribute and a value that is not a string all give an
// empty text, which matches neither "Absolute" nor "Relative".
std::u16string AttrOf(IXMLDOMNode* node) {
  com::ComPtr<IXMLDOMElement> element = com::QueryTo<IXMLDOMElement>(node);
  if (!element) return {};
  VARIANT value;
  VariantInit(&value);
  if (FAILED(element->getAttribute(Bstr(u"Attr").Get(), &value))) return {};
  std::u16string text = value.vt == VT_BSTR ? std::u16string(automation::BstrView(value.bstrVal)) : u"";
  VariantClear(&value);
  return text;
}

// The comparison is exact, including case. The index also tells the axis: even is horizontal, odd
// is vertical.
std::optional<size_t> SideIndex(std::u16string_view name) {
  for (size_t i = 0; i < std::size(kSides); ++i) {
    if (kSides[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace

HRESULT SkinDocument::Load(const std::string& path) {
  // The indexes are emptied before anything can fail, so after a failed load no item is found. The
  // sizes have to go too, since they are stored by identifier and belong to the old skin's
  // pictures.
  natural_sizes_.clear();
  windows_.clear();
  base_directory_.clear();
  const size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return E_FAIL;
  // The separator is kept, because file names are appended to the folder directly:
  // "/skins/a/skin.xml" gives "/skins/a/".
  std::string base = shell::QualifyPath(path.substr(0, separator + 1));
  if (base.empty()) return E_FAIL;
  base_directory_ = std::move(base);
  // Whatever happens next, the old document is gone.
  document_ = nullptr;
  com::ComPtr<IXMLDOMDocument> document;
  if (FAILED(zn_xml::CreateDocument(&document))) return E_FAIL;
  document_ = document;
  const Bstr file = Bstr::FromUtf8(shell::QualifyPath(path));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Both results are checked, because a document that does not parse can be reported through the
  // flag alone.
  if (FAILED(document_->load(zn_xml::PathVariant(file), &loaded)) || loaded != VARIANT_TRUE) return E_FAIL;
  IndexItems();
  return S_OK;
}

namespace {

// The items with their identifiers, first in document order first.
template <class F>
void ForEachItem(IXMLDOMNode* parent, std::u16string_view path, F&& f) {
  com::ComPtr<IXMLDOMNodeList> items;
  if (FAILED(parent->selectNodes(Bstr(path).Get(), items.GetAddressOf())) || !items) return;
  LONG count = 0;
  items->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    com::ComPtr<IXMLDOMNode> item;
    if (FAILED(items->get_item(i, item.GetAddressOf())) || !item) continue;
    // An item without an identifier cannot be asked for, so it is passed over.
    if (std::optional<std::u16string> id = ChildText(item.Get(), u"ObjectID")) f(*id, item);
  }
}

}  // namespace

void SkinDocument::IndexItems() {
  ForEachItem(document_.Get(), u"Skin/ObjectItem", [this](const std::u16string& id, com::ComPtr<IXMLDOMNode>& node) {
    // A later window with the same identifier is ignored together with its parts, so that parts of
    // two windows never mix.
    if (windows_.count(id)) return;
    Window& window = windows_[id];
    window.node = node;
    ForEachItem(node.Get(), u"ObjectItem", [&window](const std::u16string& part, com::ComPtr<IXMLDOMNode>& item) {
      window.parts.emplace(part, item);  // the first one stays
    });
  });
}

// Looks an identifier up in the window given by context, and sets that context when it is empty
// and the identifier has a dot. "Main.Ok" sets it to "Main" and is sought among that window's
// parts by its full name. With the context "Main", the identifier "Main" means the window itself,
// and others are sought as its parts. A plain identifier with an empty context is sought among the
// windows and leaves the context empty.
com::ComPtr<IXMLDOMNode> SkinDocument::FindItem(const std::u16string& id, std::u16string* context) const {
  std::u16string owner;
  if (context->empty()) {
    const size_t dot = id.find(u'.');
    if (dot != std::u16string::npos) owner = *context = id.substr(0, dot);
  } else if (*context != id) {
    owner = *context;
  }
  if (owner.empty()) {
    auto window = windows_.find(id);
    return window == windows_.end() ? nullptr : window->second.node;
  }
  auto window = windows_.find(owner);
  if (window == windows_.end()) return nullptr;
  auto part = window->second.parts.find(id);
  return part == window->second.parts.end() ? nullptr : part->second;
}

std::optional<std::u16string> SkinDocument::Info(const std::u16string& id, const std::u16string& path) {
  std::u16string context;
  com::ComPtr<IXMLDOMNode> item = FindItem(id, &context);
  if (!item) return std::nullopt;
  std::optional<std::u16string> text = ChildText(item.Get(), path);
  // Empty text counts as no information, the same as a missing element.
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Gives a window's rectangle as resolved, and a part's relative to its window's corner. A part at
// 110, 60, 150, 80 in a window whose left and top are 100 and 50 gives 10, 10, 50, 30.
std::optional<RECT> SkinDocument::Rect(const std::u16string& id) {
  Resolution resolution;
  std::optional<RECT> rect = Resolve(id, &resolution);
  const size_t dot = id.find(u'.');
  if (!rect || dot == std::u16string::npos) return rect;
  // A part is placed in its window as the window's own rectangle has it.
  Resolution window_resolution;
  // Resolved afresh, because the result depends on the context. Asked for by itself a window has
  // an empty context, so its Relative edges count as 0; reached from a part, the same edges would
  // be followed.
  std::optional<RECT> window = Resolve(id.substr(0, dot), &window_resolution);
  if (!window) return std::nullopt;
  return RECT{Clamp32(int64_t{rect->left} - window->left), Clamp32(int64_t{rect->top} - window->top),
              Clamp32(int64_t{rect->right} - window->left), Clamp32(int64_t{rect->bottom} - window->top)};
}

std::optional<RECT> SkinDocument::Resolve(const std::u16string& id, Resolution* resolution) {
  // Failures are remembered as well as rectangles, so an item used by several edges is worked out
  // once.
  if (auto done = resolution->resolved.find(id); done != resolution->resolved.end()) return done->second;
  // A cycle, or a chain too deep: the edge that would close or deepen it fails.
  if (resolution->resolving.count(id) || resolution->resolving.size() >= kMaxReferenceDepth) return std::nullopt;
  com::ComPtr<IXMLDOMNode> item = FindItem(id, &resolution->context);
  std::optional<RECT> rect;
  if (item) {
    // Marked while its edges are followed and unmarked afterwards: the set holds the current chain
    // of references, and its size is the depth that is limited above.
    resolution->resolving.insert(id);
    rect = ResolveItem(item.Get(), id, resolution);
    resolution->resolving.erase(id);
  }
  resolution->resolved[id] = rect;
  return rect;
}

std::optional<RECT> SkinDocument::ResolveItem(IXMLDOMNode* item, const std::u16string& id, Resolution* resolution) {
  Edges provisional{};
  std::array<bool, 4> missing{};
  for (int i = 0; i < 4; ++i) {
    com::ComPtr<IXMLDOMNode> edge = Child(item, kEdgePaths[i]);
    if (!edge) {
      missing[i] = true;
      const SIZE size = NaturalSize(item, id);
      // Even edges are left and right and take the width; odd ones are top and bottom and take the
      // height.
      const LONG extent = i % 2 == 0 ? size.cx : size.cy;
      // The sign points away from the opposite edge, which is added further down. With a width of
      // 80, no left edge and a right edge at 200, this stores -80 and the left edge becomes 120.
      provisional[i] = i < 2 ? -extent : extent;
    } else {
      // An edge that cannot be resolved counts as 0, so one bad reference does not cost the item
      // its rectangle.
      provisional[i] = EdgeValue(edge.Get(), i, resolution).value_or(0);
    }
  }
  // A missing edge lies the item's extent away from the opposite edge.
  Edges edges = provisional;
  // Reads the provisional values and writes to a copy, so the result does not depend on the order
  // of the edges. Two places further on is the opposite edge on the same axis.
  for (int i = 0; i < 4; ++i) {
    if (missing[i]) edges[i] = Clamp32(int64_t{provisional[i]} + provisional[(i + 2) % 4]);
  }
  return RectOf(edges);
}

// Gives the position an edge element describes, or nothing when it is malformed or its reference
// fails. The checks on the reference come before the recursion, so a bad one is rejected without
// resolving its target.
std::optional<int32_t> SkinDocument::EdgeValue(IXMLDOMNode* edge, int edge_index, Resolution* resolution) {
  const std::u16string attr = AttrOf(edge);
  if (attr == u"Absolute") {
    std::optional<std::u16string> value = ChildText(edge, u"Value");
    // An absent Value means 0, while text that is no number gives no result.
    return value ? ToInt32(*value) : 0;
  }
  if (attr != u"Relative") return std::nullopt;
  // The item referenced must belong to the window being resolved: the window
  // itself or one of its parts.
  std::optional<std::u16string> ref = ChildText(edge, u"ID");
  if (!ref || resolution->context.empty()) return std::nullopt;
  const size_t dot = ref->find(u'.');
  // Without a dot the whole name is compared, so a reference to the window itself passes as well
  // as one to its parts.
  if (ref->substr(0, dot) != resolution->context) return std::nullopt;
  std::optional<std::u16string> side_name = ChildText(edge, u"Side");
  std::optional<size_t> side = side_name ? SideIndex(*side_name) : std::nullopt;
  // The parity of the two indexes has to agree: a left edge may follow a right side but not a top
  // one.
  if (!side || *side % 2 != static_cast<size_t>(edge_index) % 2) return std::nullopt;
  int64_t space = 0;
  if (std::optional<std::u16string> space_text = ChildText(edge, u"Space")) {
    std::optional<int32_t> parsed = ToInt32(*space_text);
    if (!parsed) return std::nullopt;
    space = *parsed;
  }
  std::optional<RECT> target = Resolve(*ref, resolution);
  if (!target) return std::nullopt;
  const int64_t value = EdgesOf(*target)[*side] + space;
  // Unlike the clamped sums elsewhere, a position out of range is refused here. A target's right
  // side at 300 with a Space of -20 gives 280.
  if (value != Clamp32(value)) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Loads an item's picture at most once per loaded skin, as sizes of 0 x 0 are stored too. The
// cache outlives single Rect calls and is emptied by Load.
SIZE SkinDocument::NaturalSize(IXMLDOMNode* item, const std::u16string& id) {
  auto cached = natural_sizes_.find(id);
  if (cached == natural_sizes_.end()) cached = natural_sizes_.emplace(id, ItemNaturalSize(item, base_directory_)).first;
  return cached->second;
}

// Moves a window by writing the rectangle into its edge elements; parts are refused. No stored
// rectangle has to be dropped, because each call of Rect starts with a new Resolution and reads
// the document again.
HRESULT SkinDocument::Resize(const std::u16string& id, const RECT& rect) {
  if (id.find(u'.') != std::u16string::npos) return E_FAIL;
  std::u16string context;
  com::ComPtr<IXMLDOMNode> item = FindItem(id, &context);
  if (!item) return E_FAIL;
  const Edges values = EdgesOf(rect);
  for (int i = 0; i < 4; ++i) {
    com::ComPtr<IXMLDOMNode> edge = Child(item.Get(), kEdgePaths[i]);
    // An absent edge stays absent and goes on being derived from the opposite edge and the natural
    // size.
    if (!edge) continue;
    // Only edges with fixed positions can be rewritten; a Relative one takes its position from
    // another item.
    if (AttrOf(edge.Get()) != u"Absolute") return E_FAIL;
    if (com::ComPtr<IXMLDOMNode> value = Child(edge.Get(), u"Value")) {
      HRESULT hr = value->put_text(Bstr(kernel::Utf8ToUtf16Lossy(std::to_string(values[i]))).Get());
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace tarkel_skin
