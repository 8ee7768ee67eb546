// A thread-safe table of objects named by 32-bit handles, for every kind of
// handle the platform hands out (drawing objects, kernel objects, registry
// keys, windows, menus).
//
// A handle's low 20 bits name a slot and its high 12 bits the slot's
// generation, which advances every time the slot's object is removed. So a
// removed handle stays invalid after its slot holds another object, until
// the slot has been reused 4096 times. Freed slots are reused in the order
// they were freed, which spreads reuse over all free slots and keeps that
// moment as far away as possible. Slot 0 is never used, so no handle is 0.
//
// A handle type may be an unsigned integer (the id itself) or a pointer
// (the id zero-extended, so it never equals a sign-extended predefined
// handle or an all-ones "invalid" value).
#pragma once

#include <base/mutex.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

template <class Handle>
constexpr Handle HandleFromId(uint32_t id) {
  if constexpr (std::is_pointer_v<Handle>)
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(id));
  else
    return static_cast<Handle>(id);
}

// The id a handle carries, or 0 for a value no table issues.
template <class Handle>
constexpr uint32_t IdFromHandle(Handle handle) {
  if constexpr (std::is_pointer_v<Handle>) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    return value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
  } else {
    static_assert(std::is_unsigned_v<Handle> && sizeof(Handle) == sizeof(uint32_t), "handles are 32-bit ids");
    return handle;
  }
}

template <class T, class Handle = uint32_t>
class HandleTable {
 public:
  static constexpr uint32_t kSlotBits = 20;
  static constexpr uint32_t kGenerationBits = 12;
  // Slots 1 .. kSlotMask hold objects.
  static constexpr uint32_t kSlotMask = (uint32_t{1} << kSlotBits) - 1;
  static constexpr uint32_t kGenerationMask = (uint32_t{1} << kGenerationBits) - 1;

  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // Stores `object` under a new handle; a null handle when every slot is in use.
  Handle Add(T object) {
    base::MutexLock guard(lock_);
    uint32_t slot;
    if (!free_.empty()) {
      slot = free_.front();
      free_.pop_front();
    } else {
      if (slots_.size() > kSlotMask) return HandleFromId<Handle>(0);
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.object.emplace(std::move(object));
    return HandleFromId<Handle>(s.generation << kSlotBits | slot);
  }

  // A copy of the object of a live handle; nothing for a null, removed or
  // made-up one.
  std::optional<T> Find(Handle handle) const {
    base::MutexLock guard(lock_);
    const uint32_t slot = LiveSlot(IdFromHandle(handle));
    if (slot == 0) return std::nullopt;
    return slots_[slot].object;
  }

  // Takes the object of a live handle out of the table, so it is destroyed
  // by the caller, outside the table's lock; the handle is dead from now on.
  std::optional<T> Remove(Handle handle) {
    base::MutexLock guard(lock_);
    const uint32_t slot = LiveSlot(IdFromHandle(handle));
    if (slot == 0) return std::nullopt;
    Slot& s = slots_[slot];
    std::optional<T> removed = std::move(s.object);
    s.object.reset();
    s.generation = (s.generation + 1) & kGenerationMask;
    free_.push_back(slot);
    return removed;
  }

 private:
  struct Slot {
    uint32_t generation = 0;
    std::optional<T> object;
  };

  // The slot of a live handle's id, 0 for any other id.
  uint32_t LiveSlot(uint32_t id) const REQUIRES(lock_) {
    const uint32_t slot = id & kSlotMask;
    if (slot == 0 || slot >= slots_.size()) return 0;
    const Slot& s = slots_[slot];
    return s.object && s.generation == id >> kSlotBits ? slot : 0;
  }

  mutable Mutex lock_;
  std::vector<Slot> slots_ GUARDED_BY(lock_) = std::vector<Slot>(1);  // slot 0 stays empty
  std::deque<uint32_t> free_ GUARDED_BY(lock_);
};

}  // namespace base
