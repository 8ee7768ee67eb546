// The library's entry point: the function window is created by class
// identifier.
#include <com/module.h>

#include "function_window.h"

namespace {
const com::ClassEntry kClasses[] = {
    com::ClassEntry::Of<tarkel_function::TarkelFunctionWindow>(CLSID_TarkelFunctionWindow)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
