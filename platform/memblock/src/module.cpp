// The library's entry points: the one memory-block class.
#include "memory_block.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<memblock::MemoryBlock>(CLSID_MemoryBlockObject)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
