// The library's entry point: the main program creates the frame by class
// identifier.
#include "frame_object.h"

#include <TarkelFrame/TarkelFrame.h>
#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_frame::TarkelFrameObject>(CLSID_TarkelFrameObject)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
