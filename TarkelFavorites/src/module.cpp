// The library's entry point: the favorites are created by class identifier.
#include "map_favorites.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {
    com::ClassEntry::Of<tarkel_favorites::TarkelMapFavorites>(CLSID_TarkelMapFavorites)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
