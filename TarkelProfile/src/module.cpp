// The library's entry points: the four profile classes.
#include "home_profile.h"
#include "key_profile.h"
#include "print_profile.h"
#include "user_profile.h"

#include <com/module.h>

namespace {
// Ties each class to the CLSID it is created by; a class left out of this table is not offered by
// the module.
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_profile::UserProfile>(CLSID_ZORUserProfile),
                                    com::ClassEntry::Of<tarkel_profile::PrintProfile>(CLSID_ZORPrnProfile),
                                    com::ClassEntry::Of<tarkel_profile::KeyProfile>(CLSID_ZORKeyProfile),
                                    com::ClassEntry::Of<tarkel_profile::HomeProfile>(CLSID_ZORHomeProfile)};
}  // namespace

// Needs `extern`, since a const at namespace scope would otherwise be local to this source file.
extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
