// The vtable slot of a virtual member function, read from the representation
// of its pointer-to-member (Itanium C++ ABI): this is the slot a caller in
// another module or process uses, so it checks the generated header's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class PMF>
std::ptrdiff_t VtableSlot(PMF member) {
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(PMF) == sizeof(Representation));
  std::memcpy(&rep, &member, sizeof rep);
#if defined(__aarch64__) || defined(__arm__)
  // ARM variant: the virtual flag is the low bit of adj, ptr is the offset.
  if ((rep.adj & 1) == 0) return -1;
  return static_cast<std::ptrdiff_t>(rep.ptr / sizeof(void*));
#else
  // The virtual flag is the low bit of ptr, which holds 1 + the offset.
  if ((rep.ptr & 1) == 0) return -1;
  return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
#endif
}
