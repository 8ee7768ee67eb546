// The library's entry points: one class, the picture object.
#include "ole_picture.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<vlr_stdole::OlePicture>(CLSID_OlePicture)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
