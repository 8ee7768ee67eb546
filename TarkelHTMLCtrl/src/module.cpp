// The library's entry point: the HTML pane is created by class identifier.
#include <com/module.h>

#include "function_html.h"

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_html::TarkelFunctionHTML>(CLSID_TarkelFunctionHTML)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
