// The library's entry points: the vector map object is its one class.
#include "vector_access_ctrl.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<fenric_vector::VectorAccessCtrl>(CLSID_VectorAccessCtrl)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
