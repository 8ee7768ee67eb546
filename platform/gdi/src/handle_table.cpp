#include "handle_table.h"

#include <deque>
#include <mutex>
#include <vector>

namespace gdi {
namespace {

constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationMask = 0xFFFu;

struct Slot {
  uint32_t generation = 0;
  std::shared_ptr<Object> object;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is never used, so no handle is 0
  std::deque<uint32_t> free;
};

Table& TheTable() {
  static Table* table = new Table;  // outlives static destructors of other modules
  return *table;
}

uint32_t MakeHandle(uint32_t slot, uint32_t generation) { return (generation << kSlotBits) | slot; }

}  // namespace

uint32_t AddObject(std::shared_ptr<Object> object) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  uint32_t slot;
  if (!t.free.empty()) {
    slot = t.free.front();
    t.free.pop_front();
  } else {
    if (t.slots.size() > kSlotMask) return 0;
    slot = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[slot];
  s.object = std::move(object);
  return MakeHandle(slot, s.generation);
}

std::shared_ptr<Object> FindObject(uint32_t handle) {
  Table& t = TheTable();
  const uint32_t slot = handle & kSlotMask;
  std::lock_guard guard(t.lock);
  if (slot == 0 || slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  if (!s.object || s.generation != handle >> kSlotBits) return nullptr;
  return s.object;
}

std::shared_ptr<Object> RemoveObject(uint32_t handle) {
  Table& t = TheTable();
  const uint32_t slot = handle & kSlotMask;
  std::lock_guard guard(t.lock);
  if (slot == 0 || slot >= t.slots.size()) return nullptr;
  Slot& s = t.slots[slot];
  if (!s.object || s.generation != handle >> kSlotBits) return nullptr;
  std::shared_ptr<Object> removed = std::move(s.object);
  s.generation = (s.generation + 1) & kGenerationMask;
  t.free.push_back(slot);
  return removed;
}

}  // namespace gdi
