// The library's entry points: the document is the one class created from
// outside; nodes and lists come from documents.
#include "document.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<zn_xml::Document>(CLSID_DOMDocument)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
