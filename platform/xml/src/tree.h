// The libxml2 tree behind a document object and every node object taken from
// it, and the DOM rules on top of it: text, element paths, names.
#pragma once

#include <base/hresult.h>

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zn_xml {

class Tree {
 public:
  // Takes over `doc`.
  explicit Tree(xmlDocPtr doc) : doc_(doc) {}
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  static std::shared_ptr<Tree> Empty();

  xmlDocPtr doc() const { return doc_; }
  // Keeps a node that is outside the document (created, or removed from it)
  // alive as long as the tree, so that objects wrapping it stay valid.
  void KeepDetached(xmlNodePtr node) { detached_.insert(node); }

 private:
  xmlDocPtr doc_;
  std::unordered_set<xmlNodePtr> detached_;
};

// Removes the text nodes that hold only white space (space, tab, CR, LF), as
// a document does when it loads without preserving white space.
void DropWhiteSpaceText(xmlDocPtr doc);

// The text below `node` (text and CDATA sections, in document order) without
// leading and trailing white space.
std::string NodeText(xmlNodePtr node);

// Replaces the children of an element by one text node holding `utf8` as it is
// (never parsed as markup), or sets the value of a text node. The removed
// children are kept by the tree.
HRESULT SetNodeText(Tree& tree, xmlNodePtr node, std::string_view utf8);

// The elements a path selects from `context`: names separated by "/", from the
// document when it starts with "/". E_INVALIDARG for an empty path or step.
HRESULT SelectPath(xmlNodePtr context, std::string_view path, std::vector<xmlNodePtr>* out);

// The DOM name of a node: the qualified name of an element, "#text",
// "#cdata-section", "#comment", "#document", a processing instruction's target.
std::string NodeName(xmlNodePtr node);

// UTF-16 text as UTF-8 that XML can hold: nullopt for unpaired surrogates and
// characters outside XML's character range (NUL and most control characters).
std::optional<std::string> ToXmlText(std::u16string_view text);

// An element or attribute name we can write and read back: an XML name
// without a namespace prefix.
bool IsPlainName(const std::string& name);

}  // namespace zn_xml
