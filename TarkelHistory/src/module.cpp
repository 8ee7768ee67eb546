// The library's entry point: the history is created by class identifier.
#include "map_history.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_history::TarkelMapHistory>(CLSID_TarkelMapHistory)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
