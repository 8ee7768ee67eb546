// The handle table: what every handle the platform hands out relies on.
#include <base/handle_table.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Table = base::HandleTable<std::string>;

// Keeps the low bits, which number the slot. The bits from kSlotBits up are the generation, so two
// handles can share a slot and still differ.
uint32_t SlotOf(uint32_t handle) { return handle & Table::kSlotMask; }

// The next Add takes the one freed slot, so both handles share their slot bits and only the
// generation tells them apart. Find and Remove must both check it.
TEST(HandleTable, RemovedHandleIsDeadEvenAfterItsSlotIsReused) {
  Table table;
  const uint32_t first = table.Add("first");
  ASSERT_EQ(table.Find(first), "first");
  EXPECT_EQ(table.Remove(first), "first");
  EXPECT_EQ(table.Find(first), std::nullopt);
  EXPECT_EQ(table.Remove(first), std::nullopt);
  const uint32_t second = table.Add("second");
  EXPECT_EQ(SlotOf(second), SlotOf(first));
  EXPECT_NE(second, first);
  EXPECT_EQ(table.Find(first), std::nullopt);
  EXPECT_EQ(table.Remove(first), std::nullopt);
  EXPECT_EQ(table.Find(second), "second") << "a stale remove must not touch the slot's new object";
}

TEST(HandleTable, NullAndMadeUpHandlesFindNothing) {
  Table table;
  const uint32_t live = table.Add("live");
  // Generation 1 with slot bits 0. Slot 0 is never handed out: the full-table test below fits
  // exactly kSlotMask objects.
  const uint32_t slot_zero = 1u << Table::kSlotBits;
  const uint32_t never_used_slot = live + 1;
  const uint32_t other_generation = live ^ (1u << Table::kSlotBits);
  for (uint32_t made_up : {0u, slot_zero, never_used_slot, other_generation, 0xFFFFFFFFu}) {
    EXPECT_EQ(table.Find(made_up), std::nullopt) << made_up;
    EXPECT_EQ(table.Remove(made_up), std::nullopt) << made_up;
  }
  EXPECT_EQ(table.Find(live), "live");
}

// Slots wait in a queue: freeing 3, 0, 4 gives back 3 first, where a stack would give 4. The
// longer wait puts off the wrap that would make a stale handle valid again.
TEST(HandleTable, FreedSlotsComeBackInTheOrderTheyWereFreed) {
  Table table;
  std::vector<uint32_t> handles;
  for (int i = 0; i < 5; ++i) handles.push_back(table.Add(std::to_string(i)));
  for (int i : {3, 0, 4}) table.Remove(handles[i]);
  EXPECT_EQ(SlotOf(table.Add("a")), SlotOf(handles[3]));
  EXPECT_EQ(SlotOf(table.Add("b")), SlotOf(handles[0]));
  EXPECT_EQ(SlotOf(table.Add("c")), SlotOf(handles[4]));
  EXPECT_EQ(SlotOf(table.Add("d")), SlotOf(handles[4]) + 1) << "a new slot once none is free";
}

// The first Add uses one generation and the loop the other 4095, on the same slot because it is
// freed before each new Add. Use 4097 then repeats the first handle.
TEST(HandleTable, OneSlotGivesDistinctNonZeroHandlesUntilItsGenerationWraps) {
  Table table;
  const uint32_t first = table.Add("x");
  std::set<uint32_t> seen{first};
  uint32_t handle = first;
  for (uint32_t i = 1; i < (1u << Table::kGenerationBits); ++i) {
    table.Remove(handle);
    handle = table.Add("x");
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(seen.insert(handle).second) << "generation " << i << " repeats an earlier handle";
  }
  table.Remove(handle);
  EXPECT_EQ(table.Add("x"), first) << "the 12-bit generation wraps after 4096 uses";
}

TEST(HandleTable, FullTableRefusesUntilASlotIsFreed) {
  base::HandleTable<int> table;
  uint32_t last = 0;
  for (uint32_t i = 1; i <= base::HandleTable<int>::kSlotMask; ++i) {
    last = table.Add(static_cast<int>(i));
    ASSERT_NE(last, 0u) << "slot " << i;
  }
  // Zero here is the refusal, not the stored value, which is why no real handle may be 0.
  EXPECT_EQ(table.Add(0), 0u);
  table.Remove(last);
  const uint32_t again = table.Add(7);
  EXPECT_EQ(SlotOf(again), SlotOf(last));
  EXPECT_EQ(table.Find(again), 7);
}

struct Key;
using HKEY_ = Key*;

TEST(HandleTable, PointerHandlesCarryTheIdZeroExtended) {
  base::HandleTable<int, HKEY_> table;
  const HKEY_ key = table.Add(5);
  ASSERT_NE(key, nullptr);
  // Cut to 32 bits, INT32_MIN + 1 below would become 0x80000001, which has the form of an id, so
  // Find has to look at the whole pointer.
  EXPECT_LE(reinterpret_cast<uintptr_t>(key), UINT32_MAX);
  EXPECT_EQ(table.Find(key), 5);
  // Values no table issues: all ones, and predefined keys sign-extended from 32 bits.
  for (intptr_t made_up : {intptr_t{-1}, intptr_t{INT32_MIN}, intptr_t{INT32_MIN} + 1})
    EXPECT_EQ(table.Find(reinterpret_cast<HKEY_>(made_up)), std::nullopt);
  EXPECT_EQ(table.Find(nullptr), std::nullopt);
}

// An object whose destructor uses the table it was in, as a font that
// releases other objects does.
struct UsesTableWhenDestroyed {
  base::HandleTable<std::shared_ptr<UsesTableWhenDestroyed>>* table;
  uint32_t other;
  ~UsesTableWhenDestroyed() { table->Remove(other); }
};

// Remove hands the object back to its caller, so the last reference goes after the call has ended,
// and the destructor can enter the same table again.
TEST(HandleTable, RemovedObjectIsDestroyedOutsideTheTable) {
  base::HandleTable<std::shared_ptr<UsesTableWhenDestroyed>> table;
  const uint32_t other = table.Add(nullptr);
  const uint32_t handle = table.Add(std::make_shared<UsesTableWhenDestroyed>(UsesTableWhenDestroyed{&table, other}));
  table.Remove(handle);  // would deadlock if the object died under the table's lock
  EXPECT_EQ(table.Find(other), std::nullopt);
}

TEST(HandleTable, ThreadsAddFindAndRemoveConcurrently) {
  base::HandleTable<int> table;
  std::vector<int> failures(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Each thread counts in its own element of a vector that never grows, so the counters need no
    // lock; they are read after the joins.
    threads.emplace_back([&table, &failures, t] {
      std::vector<uint32_t> mine;
      for (int i = 0; i < 4000; ++i) {
        const int value = t * 100000 + i;
        const uint32_t handle = table.Add(value);
        if (handle == 0 || table.Find(handle) != value) ++failures[t];
        mine.push_back(handle);
        if (i % 2) {  // keep half, so slots are both reused and grown
          // Odd steps remove the oldest handle still kept: step 1 removes entry 0, step 3 entry 1,
          // step 3999 entry 1999. Another thread may already have the slot when the next line
          // looks for the old handle.
          if (table.Remove(mine[i / 2]) != t * 100000 + i / 2) ++failures[t];
          if (table.Find(mine[i / 2])) ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
