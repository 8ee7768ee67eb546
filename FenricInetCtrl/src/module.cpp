// The library's entry points: the one internet request class.
#include "inet_request.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<fenric_inet::InetRequest>(CLSID_InetRequest)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
