// The library's entry points: the disk cache object is its one class.
#include "cache_access_ctrl.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<fenric_cache::CacheAccessCtrl>(CLSID_CacheAccessCtrl)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
