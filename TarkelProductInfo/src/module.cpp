// The library's entry points: the five product information and folder classes.
#include "product_folder.h"
#include "product_info.h"
#include "shared_folder.h"
#include "special_folder.h"
#include "user_folder.h"

#include <com/module.h>

namespace {
using namespace tarkel_product_info;
// Pairs each class ID with the C++ class that implements it; a mismatched row would still compile.
const com::ClassEntry kClasses[] = {
    com::ClassEntry::Of<ProductInfo>(CLSID_ZORProductInfo),
    com::ClassEntry::Of<ProductFolder>(CLSID_ZORProductFolder),
    com::ClassEntry::Of<SharedFolder>(CLSID_ZORSharedFolder),
    com::ClassEntry::Of<UserFolder>(CLSID_ZORUserFolder),
    com::ClassEntry::Of<SpecialFolder>(CLSID_ZORSpecialFolder),
};
}  // namespace

// Declared outside the unnamed namespace to keep external linkage. Its length is unknown here, so
// sizeof cannot be applied to it.
extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
