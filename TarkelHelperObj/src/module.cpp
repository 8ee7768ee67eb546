// The library's entry point: the message box component is created by class
// identifier.
#include "msg_box.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_helper::MsgBox>(CLSID_MsgBox)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
