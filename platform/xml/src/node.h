// The node objects: one template implements the node members for every
// interface derived from IXMLDOMNode; elements add their attributes.
#pragma once

#include <xml/xmldom.h>

#include "tree.h"

#include <automation/dispatch.h>
#include <com/object.h>

#include <memory>
#include <vector>

namespace zn_xml {

// What every node object wraps; appendChild finds it behind the interface it
// is given.
class NodeHandle {
 public:
  virtual ~NodeHandle() = default;

 protected:
  void Wrap(std::shared_ptr<Tree> tree, xmlNodePtr node) {
    tree_ = std::move(tree);
    node_ = node;
  }

  std::shared_ptr<Tree> tree_;
  xmlNodePtr node_ = nullptr;

  template <class I>
  friend class NodeImpl;
};

template <class I>
class NodeImpl : public automation::DualImpl<I>, public NodeHandle {
 public:
  HRESULT get_nodeName(BSTR* name) override;
  HRESULT get_nodeType(DOMNodeType* type) override;
  HRESULT get_text(BSTR* text) override;
  HRESULT put_text(BSTR text) override;
  HRESULT get_childNodes(IXMLDOMNodeList** list) override;
  HRESULT appendChild(IXMLDOMNode* new_child, IXMLDOMNode** out_new_child) override;
  HRESULT selectNodes(BSTR path, IXMLDOMNodeList** list) override;
  HRESULT selectSingleNode(BSTR path, IXMLDOMNode** node) override;
};

// Any node but an element or the document.
class Node : public com::Object<NodeImpl<IXMLDOMNode>> {
 public:
  Node(std::shared_ptr<Tree> tree, xmlNodePtr node) { Wrap(std::move(tree), node); }
};

class Element : public com::Object<NodeImpl<IXMLDOMElement>> {
 public:
  Element(std::shared_ptr<Tree> tree, xmlNodePtr node) { Wrap(std::move(tree), node); }
  HRESULT get_tagName(BSTR* name) override;
  HRESULT getAttribute(BSTR name, VARIANT* value) override;
  HRESULT setAttribute(BSTR name, VARIANT value) override;
};

// A fixed list of nodes.
class NodeList : public com::Object<automation::DualImpl<IXMLDOMNodeList>> {
 public:
  NodeList(std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes) {
    tree_ = std::move(tree);
    nodes_ = std::move(nodes);
  }
  HRESULT get_item(LONG index, IXMLDOMNode** item) override;
  HRESULT get_length(LONG* length) override;

 private:
  std::shared_ptr<Tree> tree_;
  std::vector<xmlNodePtr> nodes_;
};

// A new object for `node` (an element object for elements).
HRESULT WrapNode(const std::shared_ptr<Tree>& tree, xmlNodePtr node, IXMLDOMNode** out);
HRESULT WrapElement(const std::shared_ptr<Tree>& tree, xmlNodePtr node, IXMLDOMElement** out);

// A BSTR copy of UTF-8 text.
HRESULT ReturnText(const std::string& utf8, BSTR* out);

}  // namespace zn_xml
