// The library's entry points: the local map provider is its one class.
#include "krt_access_ctrl.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<fenric_krt::KrtAccessCtrl>(CLSID_KRTAccessCtrl)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
