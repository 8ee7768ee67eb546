// The library's entry point: the print object is created by class identifier.
#include "print_object.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_print::TarkelPrintObject>(CLSID_TarkelPrintObject)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
