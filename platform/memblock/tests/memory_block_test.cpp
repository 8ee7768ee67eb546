/*
 * Exercises the memory block through its public calls and through the helpers that wrap it. Most
 * tests get a block by class identifier from Create, fill it with SetBuffer and compare what Read
 * copies out of GetBuffer's task memory. The later ones go through BlockBytes and BlockMaker,
 * which reach the block's storage in place, and check that replacing the bytes leaves earlier
 * readers undisturbed.
 */
#include "memory_block.h"

#include <com/activation.h>
#include <com/taskmem.h>
#include <memblock/blocks.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A failed creation is recorded without ending the test, so the result can be null.
com::ComPtr<IMemoryBlockObject> Create() {
  com::ComPtr<IMemoryBlockObject> block;
  EXPECT_EQ(com::CreateInstance(CLSID_MemoryBlockObject, &block), S_OK);
  return block;
}

std::string Read(IMemoryBlockObject* block, HRESULT* hr = nullptr) {
  BYTE* mem = nullptr;
  // Starts non-zero so that a GetBuffer that left the size alone would give 99 bytes for an empty
  // block instead of "".
  ULONG size = 99;
  HRESULT r = block->GetBuffer(&mem, &size);
  if (hr) *hr = r;
  if (FAILED(r)) return "<failed>";
  EXPECT_NE(mem, nullptr);
  std::string bytes(reinterpret_cast<char*>(mem), size);
  CoTaskMemFree(mem);
  return bytes;
}

TEST(MemoryBlock, KeepsItsOwnCopyAndHandsOutNewCopies) {
  auto block = Create();
  ASSERT_TRUE(block);
  // The explicit length keeps the embedded zero: without it the string would end after "HTTP", at
  // 4 bytes instead of 9.
  std::string body("HTTP\0body", 9);
  std::vector<BYTE> source(body.begin(), body.end());
  ASSERT_EQ(block->SetBuffer(source.data(), static_cast<ULONG>(source.size())), S_OK);
  source.assign(source.size(), 0);  // the caller frees or reuses its buffer
  EXPECT_EQ(Read(block.Get()), body);
  EXPECT_EQ(Read(block.Get()), body);

  BYTE replacement[] = {'n', 'e', 'w'};
  ASSERT_EQ(block->SetBuffer(replacement, 3), S_OK);
  EXPECT_EQ(Read(block.Get()), "new");
}

TEST(MemoryBlock, AnEmptyBlockGivesAValidBufferOfSizeZero) {
  auto block = Create();
  HRESULT hr = E_FAIL;
  // Nothing has been set yet, so the block has no storage at all; after SetBuffer(nullptr, 0)
  // below it has a zero-length array. Both must read the same.
  EXPECT_EQ(Read(block.Get(), &hr), "");
  EXPECT_EQ(hr, S_OK);
  ASSERT_EQ(block->SetBuffer(nullptr, 0), S_OK);
  EXPECT_EQ(Read(block.Get(), &hr), "");
  EXPECT_EQ(hr, S_OK);
}

TEST(MemoryBlock, RefusesNullPointers) {
  auto block = Create();
  EXPECT_EQ(block->SetBuffer(nullptr, 5), E_POINTER);
  ULONG size = 0;
  BYTE* mem = nullptr;
  EXPECT_EQ(block->GetBuffer(nullptr, &size), E_POINTER);
  EXPECT_EQ(block->GetBuffer(&mem, nullptr), E_POINTER);
}

TEST(MemoryBlock, IsReadSafelyFromSeveralThreadsWhileReplaced) {
  auto block = com::Make<memblock::MemoryBlock>();
  std::vector<BYTE> a(4096, 'a'), b(8192, 'b');
  // Filled before the readers start, since an empty read would match neither pattern and count as
  // torn. The two lengths differ, so a size paired with the other buffer's bytes shows up too.
  block->SetBuffer(a.data(), static_cast<ULONG>(a.size()));
  std::vector<std::thread> readers;
  bool torn = false;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        std::string s = Read(block.Get());
        if (s != std::string(4096, 'a') && s != std::string(8192, 'b')) torn = true;
      }
    });
  }
  for (int i = 0; i < 200; ++i) block->SetBuffer((i % 2 ? a : b).data(), static_cast<ULONG>((i % 2 ? a : b).size()));
  for (auto& r : readers) r.join();
  EXPECT_FALSE(torn);
}

// Bytes read in place stay as they were while the reader holds them, though
// the block replaces its bytes or goes away meanwhile.
TEST(BlockBytes, LentBytesOutliveTheirReplacementAndTheBlock) {
  auto block = Create();
  std::string first(20480, 'a');
  ASSERT_EQ(block->SetBuffer(reinterpret_cast<BYTE*>(first.data()), static_cast<ULONG>(first.size())), S_OK);
  auto lent = std::make_unique<memblock::BlockBytes>(block.Get());
  ASSERT_TRUE(lent->ok());
  BYTE replacement[] = {'n', 'e', 'w'};
  ASSERT_EQ(block->SetBuffer(replacement, 3), S_OK);
  const memblock::BlockBytes now(block.Get());
  block.Reset();
  EXPECT_EQ(lent->text(), first);
  EXPECT_EQ(now.text(), "new");
  // Released after the block is gone: a keeper's shared reference, not the block, keeps lent bytes
  // alive.
  lent.reset();

  auto empty = Create();
  const memblock::BlockBytes none(empty.Get());
  EXPECT_TRUE(none.ok());
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(memblock::BlockBytes(nullptr).ok());
}

TEST(BlockMaker, MakesBlocksThroughTheRegistryWhoseBytesAreWrittenInPlace) {
  memblock::BlockMaker maker;
  // One maker serves all three sizes, so passes two and three reuse the class object found in the
  // first. The empty string checks that zero bytes still yield a non-null place.
  for (const std::string& bytes : {std::string("HTTP/1.0 200 OK\r\n"), std::string(20480, 'u'), std::string()}) {
    com::ComPtr<IMemoryBlockObject> block;
    BYTE* storage = nullptr;
    ASSERT_EQ(maker.Make(bytes.size(), &block, &storage), S_OK);
    ASSERT_TRUE(block);
    ASSERT_NE(storage, nullptr);
    std::copy(bytes.begin(), bytes.end(), storage);
    EXPECT_EQ(Read(block.Get()), bytes);
    BYTE replacement[] = {'n', 'e', 'w'};
    // This swaps in new storage, so `storage` must not be used from here on.
    ASSERT_EQ(block->SetBuffer(replacement, 3), S_OK);
    EXPECT_EQ(Read(block.Get()), "new");
  }
}

}  // namespace
