// The library's entry points: the position collection is the one class that
// is created from outside; items exist only inside collections.
#include "position_collection.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_position::PositionCollection>(CLSID_PositionCollection)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
