/*
 * Owns a libxml2 document and carries out the text, path and name rules that the node objects rely
 * on. Nodes taken out of the document are not freed at once, since objects may still wrap them;
 * they wait in the tree's detached set until the destructor sorts out who frees what. Removing
 * white space and collecting text share one walk in document order, NextInSubtree, while path
 * selection goes level by level through child lists.
 */
#include "tree.h"

#include <base/utf16.h>
#include <kernel/codepage.h>

#include <libxml/parser.h>

namespace zn_xml {
namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsWhiteSpaceOnly(const xmlChar* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (!IsWhiteSpace(static_cast<char>(*text))) return false;
  return true;
}

// The next node after `node` in document order within `root`'s subtree;
// `descend` false skips `node`'s children.
xmlNodePtr NextInSubtree(xmlNodePtr node, xmlNodePtr root, bool descend) {
  // The children of an entity reference belong to the entity's declaration, not to this subtree,
  // so the walk does not enter them.
  if (descend && node->children && node->type != XML_ENTITY_REF_NODE) return node->children;
  // Climbs until an ancestor has a next sibling. Stopping at `root` keeps the walk from running on
  // into the siblings of the subtree.
  while (node != root) {
    if (node->next) return node->next;
    node = node->parent;
  }
  return nullptr;
}

bool IsXmlChar(char32_t c) {
  // The gap from 0xD800 to 0xDFFF is the surrogates; 0xFFFE and 0xFFFF are left out as well.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

Tree::~Tree() {
  // Free only the tops of detached subtrees; their descendants go with them.
  std::vector<xmlNodePtr> tops;
  // A kept node that was appended again has a parent, and is freed with that parent or with the
  // document. The tops are gathered before anything is freed, because a kept node may lie inside
  // another one and its parent field could not be read afterwards.
  for (xmlNodePtr node : detached_)
    if (!node->parent) tops.push_back(node);
  for (xmlNodePtr node : tops) xmlFreeNode(node);
  // The document goes last: xmlFreeNode looks at the node's document to tell whether its strings
  // belong to the shared dictionary.
  xmlFreeDoc(doc_);
}

std::shared_ptr<Tree> Tree::Empty() {
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc) throw std::bad_alloc();
  return std::make_shared<Tree>(doc);
}

void DropWhiteSpaceText(xmlDocPtr doc) {
  xmlNodePtr root = reinterpret_cast<xmlNodePtr>(doc);
  for (xmlNodePtr node = root->children; node;) {
    if (node->type == XML_TEXT_NODE && IsWhiteSpaceOnly(node->content)) {
      // The successor is found while the node is still linked. The node is then freed outright,
      // not kept, so this function must run before any object wraps a node of the document.
      xmlNodePtr next = NextInSubtree(node, root, false);
      xmlUnlinkNode(node);
      xmlFreeNode(node);
      node = next;
    } else {
      node = NextInSubtree(node, root, true);
    }
  }
}

std::string NodeText(xmlNodePtr start) {
  std::string text;
  // For <a> x <b> y </b> z </a> this gathers " x  y  z ", and the trimming below leaves "x  y  z".
  for (xmlNodePtr node = start; node; node = NextInSubtree(node, start, true)) {
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
      text += reinterpret_cast<const char*>(node->content);
  }
  size_t first = 0;
  while (first < text.size() && IsWhiteSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsWhiteSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

HRESULT SetNodeText(Tree& tree, xmlNodePtr node, std::string_view utf8) {
  int length = static_cast<int>(utf8.size());
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE: xmlNodeSetContentLen(node, BAD_CAST utf8.data(), length); return S_OK;
    case XML_ELEMENT_NODE: {
      // Unlinking comes first, since a null parent is what tells the destructor to free the child
      // itself. An object that wraps the child can still read its text.
      while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        tree.KeepDetached(child);
      }
      if (utf8.empty()) return S_OK;
      // xmlNodeSetContentLen would parse entity references in an element's content; a text node
      // built here keeps "&amp;" as five plain characters.
      xmlNodePtr text = xmlNewDocTextLen(tree.doc(), BAD_CAST utf8.data(), length);
      if (!text) return E_OUTOFMEMORY;
      xmlAddChild(node, text);
      return S_OK;
    }
    default: return E_FAIL;
  }
}

HRESULT SelectPath(xmlNodePtr context, std::string_view path, std::vector<xmlNodePtr>* out) {
  out->clear();
  if (path.empty()) return E_INVALIDARG;
  std::vector<xmlNodePtr> current{context};
  if (path.front() == '/') {
    // A leading slash restarts at the document even if the context node is detached from it.
    current = {reinterpret_cast<xmlNodePtr>(context->doc)};
    path.remove_prefix(1);
  }
  while (true) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    // Refuses "/", "/r//w" and "/r/w/". The loop goes on when no node is left, so a bad later step
    // is reported even if an earlier one matched nothing.
    if (step.empty()) return E_INVALIDARG;
    std::vector<xmlNodePtr> next;
    for (xmlNodePtr parent : current) {
      for (xmlNodePtr child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && NodeName(child) == step) next.push_back(child);
    }
    // All nodes in `current` lie at one depth and in document order, so their children are
    // gathered in document order too, and none twice.
    current = std::move(next);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  *out = std::move(current);
  return S_OK;
}

std::string NodeName(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: {
      std::string name = reinterpret_cast<const char*>(node->name);
      // The prefix is the one written in the document, so a path step "p:a" matches by prefix and
      // not by namespace address.
      if (node->ns && node->ns->prefix) return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
      return name;
    }
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    default: return node->name ? reinterpret_cast<const char*>(node->name) : "";
  }
}

std::optional<std::string> ToXmlText(std::u16string_view text) {
  for (size_t i = 0; i < text.size();)
    if (!IsXmlChar(base::NextCodePoint(text, &i))) return std::nullopt;  // lone surrogates fall outside it too
  return kernel::Utf16ToUtf8(text);
}

bool IsPlainName(const std::string& name) { return !name.empty() && xmlValidateNCName(BAD_CAST name.c_str(), 0) == 0; }

}  // namespace zn_xml
