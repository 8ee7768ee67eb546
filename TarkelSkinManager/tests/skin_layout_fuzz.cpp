// Any bytes as a skin file: every item a small set of identifiers names is
// looked up, resolved and resized, whatever references the file holds.
#include "in_process_document.h"
#include "skin_document.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zn_xml::InProcessDocument dom;
  static const std::string path = (dom.files.path() / "skin.xml").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  tarkel_skin::SkinDocument skin;
  if (FAILED(skin.Load(path))) return 0;
  for (const char16_t* id : {u"W", u"W.A", u"W.B", u"W.C", u"A", u"A.B", u"B", u"B.A", u""}) {
    skin.Rect(id);
    skin.Info(id, u"Window/PartsList");
    skin.Resize(id, RECT{1, 2, 3, 4});
    skin.Rect(id);
  }
  return 0;
}
