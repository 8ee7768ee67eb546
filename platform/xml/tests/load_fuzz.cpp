// Fuzzes the loading path: parsing bytes as a file and as a string, dropping
// white-space text, reading every node's text and serialising the result.
#include "libxml_io.h"
#include "tree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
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
