// The library's entry point: pages create the search object by its
// programmatic identifier.
#include "search_obj.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_search::SearchObj>(CLSID_SearchObj)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
