// The library's entry points: the map access object is its one class.
#include "map_access_ctrl.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<fenric_access::MapAccessCtrl>(CLSID_MapAccessCtrl)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
