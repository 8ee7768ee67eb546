/*
 * Puts the DOM interfaces over raw libxml2 nodes. An object pairs a node pointer with a shared
 * reference to its Tree, so the node's memory lasts until the last object using that tree is
 * released. Incoming text and attribute values pass through ToXmlText before they reach libxml2;
 * names and text go out through ReturnText. Nodes found by a path or taken from a list are handed
 * out through WrapNode, which picks the element class where it applies. A lookup that finds
 * nothing returns S_FALSE, which FAILED does not catch, so callers must test for it.
 */
#include "node.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/guarded.h>
#include <kernel/codepage.h>

#include <libxml/tree.h>

namespace zn_xml {
namespace {

// Climbs parent links from `node` until it meets `candidate` or runs out. A detached subtree ends
// at a null parent, the document's tree at the document node.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
  for (; node; node = node->parent)
    if (node == candidate) return true;
  return false;
}

}  // namespace

HRESULT ReturnText(const std::string& utf8, BSTR* out) {
  return automation::CopyTextOut(kernel::Utf8ToUtf16Lossy(utf8), out);
}

HRESULT WrapNode(const std::shared_ptr<Tree>& tree, xmlNodePtr node, IXMLDOMNode** out) {
  if (node->type == XML_ELEMENT_NODE) {
    // WrapElement stores an IXMLDOMElement pointer, so a local of that type receives it and the
    // assignment below converts it to the base interface. It stays null if the wrapping fails.
    IXMLDOMElement* element = nullptr;
    HRESULT hr = WrapElement(tree, node, &element);
    *out = element;
    return hr;
  }
  return com::MakeAndQuery<Node>(IXMLDOMNode::iid, reinterpret_cast<void**>(out), tree, node);
}

HRESULT WrapElement(const std::shared_ptr<Tree>& tree, xmlNodePtr node, IXMLDOMElement** out) {
  return com::MakeAndQuery<Element>(IXMLDOMElement::iid, reinterpret_cast<void**>(out), tree, node);
}

template <class I>
HRESULT NodeImpl<I>::get_nodeName(BSTR* name) {
  if (!name) return E_POINTER;
  return com::Guarded([&] { return ReturnText(NodeName(node_), name); });
}

template <class I>
HRESULT NodeImpl<I>::get_nodeType(DOMNodeType* type) {
  if (!type) return E_POINTER;
  switch (node_->type) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_TEXT_NODE: *type = NODE_TEXT; break;
    case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
    case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
    case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
    case XML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
    // Other libxml2 kinds, such as an entity reference, still succeed but report NODE_INVALID.
    default: *type = NODE_INVALID; break;
  }
  return S_OK;
}

template <class I>
HRESULT NodeImpl<I>::get_text(BSTR* text) {
  if (!text) return E_POINTER;
  return com::Guarded([&] { return ReturnText(NodeText(node_), text); });
}

template <class I>
HRESULT NodeImpl<I>::put_text(BSTR text) {
  return com::Guarded([&] {
    // Checked before the tree is touched, so refused text leaves the old content in place.
    std::optional<std::string> utf8 = ToXmlText(automation::BstrView(text));
    if (!utf8) return E_INVALIDARG;
    return SetNodeText(*tree_, node_, *utf8);
  });
}

template <class I>
HRESULT NodeImpl<I>::get_childNodes(IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  return com::Guarded([&] {
    // The pointers are copied, so the list does not follow later changes to the children. A child
    // removed by put_text stays valid in it, because the tree keeps it.
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr child = node_->children; child; child = child->next) children.push_back(child);
    return com::MakeAndQuery<NodeList>(IXMLDOMNodeList::iid, reinterpret_cast<void**>(list), tree_,
                                       std::move(children));
  });
}

template <class I>
HRESULT NodeImpl<I>::appendChild(IXMLDOMNode* new_child, IXMLDOMNode** out_new_child) {
  if (out_new_child) *out_new_child = nullptr;
  if (!new_child) return E_INVALIDARG;
  // A cross-cast from the interface to the other base of our objects; it gives null for an
  // implementation of IXMLDOMNode that is not one of ours.
  auto* handle = dynamic_cast<NodeHandle*>(new_child);
  // Only elements of this document are appended, and only to an element or
  // to the document; a document holds one element at most.
  if (!handle || handle->tree_ != tree_) return E_INVALIDARG;
  xmlNodePtr child = handle->node_;
  // With <a><b/></a>, appending a to b climbs from b to a and is refused; linking it would make a
  // cycle.
  if (child->type != XML_ELEMENT_NODE || IsAncestorOrSelf(child, node_)) return E_INVALIDARG;
  if (node_->type == XML_DOCUMENT_NODE) {
    xmlNodePtr root = xmlDocGetRootElement(tree_->doc());
    // Appending the present root again is allowed and moves it behind the document's other
    // children.
    if (root && root != child) return E_FAIL;
  } else if (node_->type != XML_ELEMENT_NODE) {
    return E_FAIL;
  }
  // xmlAddChild does not take a node out of its old place, so without this the former parent and
  // siblings would still point at it.
  xmlUnlinkNode(child);
  xmlAddChild(node_, child);  // an element is never merged, so `child` stays valid
  if (out_new_child) {
    new_child->AddRef();
    *out_new_child = new_child;
  }
  return S_OK;
}

template <class I>
HRESULT NodeImpl<I>::selectNodes(BSTR path, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  return com::Guarded([&] {
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = SelectPath(node_, kernel::Utf16ToUtf8Lossy(automation::BstrView(path)), &nodes);
    if (FAILED(hr)) return hr;
    return com::MakeAndQuery<NodeList>(IXMLDOMNodeList::iid, reinterpret_cast<void**>(list), tree_, std::move(nodes));
  });
}

template <class I>
HRESULT NodeImpl<I>::selectSingleNode(BSTR path, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  return com::Guarded([&] {
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = SelectPath(node_, kernel::Utf16ToUtf8Lossy(automation::BstrView(path)), &nodes);
    if (FAILED(hr)) return hr;
    // The path was valid but matched nothing: `node` stays null and the result is S_FALSE, not an
    // error.
    if (nodes.empty()) return S_FALSE;
    return WrapNode(tree_, nodes.front(), node);
  });
}

// The member templates are defined here and not in the header, so each interface needs its
// instantiation in this list; one that is missing fails at link time.
template class NodeImpl<IXMLDOMNode>;
template class NodeImpl<IXMLDOMElement>;
template class NodeImpl<IXMLDOMDocument>;

HRESULT Element::get_tagName(BSTR* name) { return get_nodeName(name); }

HRESULT Element::getAttribute(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  return com::Guarded([&] {
    std::string utf8 = kernel::Utf16ToUtf8Lossy(automation::BstrView(name));
    // A name that is not plain reads as a missing attribute, while setAttribute refuses it with
    // E_INVALIDARG.
    xmlChar* text = IsPlainName(utf8) ? xmlGetNoNsProp(node_, BAD_CAST utf8.c_str()) : nullptr;
    if (!text) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    BSTR copy = nullptr;
    HRESULT hr = ReturnText(reinterpret_cast<const char*>(text), &copy);
    xmlFree(text);
    if (FAILED(hr)) return hr;
    // The type is set only once the copy exists, so after a failed copy the caller holds an empty
    // VARIANT.
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
  });
}

HRESULT Element::setAttribute(BSTR name, VARIANT value) {
  return com::Guarded([&] {
    std::string utf8_name = kernel::Utf16ToUtf8Lossy(automation::BstrView(name));
    // xmlSetProp would split a name such as "p:k" at the colon and look up the prefix as a
    // namespace.
    if (!IsPlainName(utf8_name)) return E_INVALIDARG;
    VARIANT text;
    VariantInit(&text);
    // Values of other types become text first: a VT_I4 of -7 is stored as "-7".
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    std::optional<std::string> utf8_value = ToXmlText(automation::BstrView(text.bstrVal));
    VariantClear(&text);
    if (!utf8_value) return E_INVALIDARG;
    // xmlSetProp stores the value as text; it does not parse references.
    return xmlSetProp(node_, BAD_CAST utf8_name.c_str(), BAD_CAST utf8_value->c_str()) ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT NodeList::get_item(LONG index, IXMLDOMNode** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  // The sign is tested first, because a negative index cast to size_t would become a huge number.
  // With three items, index 3 gives S_FALSE.
  if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return S_FALSE;
  return com::Guarded([&] { return WrapNode(tree_, nodes_[static_cast<size_t>(index)], item); });
}

HRESULT NodeList::get_length(LONG* length) {
  if (!length) return E_POINTER;
  *length = static_cast<LONG>(nodes_.size());
  return S_OK;
}

}  // namespace zn_xml
