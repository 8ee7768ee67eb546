// Fuzzes the loading path: parsing bytes as a file and as a string, dropping
// white-space text, reading every node's text and serialising the result; and
// checks that a document the limits let through holds no more than they say,
// as the parser reads it.
#include "libxml_io.h"
#include "tree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr zn_xml::DocumentLimits kSmall{4096, 3, 2};

// Traps when an element lies deeper than kSmall allows or holds more
// attributes.
void CheckWithinSmallLimits(xmlNodePtr node, int depth) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    int attributes = 0;
    for (xmlAttrPtr a = node->properties; a; a = a->next) ++attributes;
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) ++attributes;
    if (depth > kSmall.max_depth || attributes > kSmall.max_attributes) __builtin_trap();
    CheckWithinSmallLimits(node->children, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (xmlDocPtr doc = zn_xml::ParseDocument(bytes, false, kSmall)) {
    CheckWithinSmallLimits(xmlDocGetRootElement(doc), 1);
    xmlFreeDoc(doc);
  }
  for (bool utf8_text : {false, true}) {
    xmlDocPtr doc = zn_xml::ParseDocument(bytes, utf8_text);
    if (!doc) continue;
    zn_xml::DropWhiteSpaceText(doc);
    zn_xml::NodeText(reinterpret_cast<xmlNodePtr>(doc));
    std::vector<xmlNodePtr> nodes;
    zn_xml::SelectPath(xmlDocGetRootElement(doc), "a/b", &nodes);
    if (auto saved = zn_xml::SerializeDocument(doc)) {
      // What we save must load again.
      xmlDocPtr again = zn_xml::ParseDocument(*saved, false);
      if (!again) __builtin_trap();
      xmlFreeDoc(again);
    }
    xmlFreeDoc(doc);
  }
  return 0;
}
