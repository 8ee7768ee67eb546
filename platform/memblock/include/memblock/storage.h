// The in-process side of the memory-block class: the maker of a new block
// writes the block's bytes in place, instead of handing over a buffer that
// the block would copy, and a reader may read them in place, instead of
// taking a copy. Never crosses a process boundary.
#pragma once

#include <com/unknown.h>

struct IMemoryBlockStorage : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x8A662615, 0xE970, 0x402A, 0xAC, 0x36, 0x3C, 0xAA, 0xCD, 0x1B, 0xD8, 0x21);
  using base_type = IUnknown;
  // Replaces the block's bytes with `cbSize` bytes of unspecified value and
  // returns where they are, for the caller to fill before it hands the block
  // on; valid until the block's bytes are replaced again.
  virtual HRESULT Allocate(ULONG cbSize, BYTE** ppStorage) = 0;
  // Lends the block's `*pcbSize` bytes where they are: they stay there,
  // unchanged, for as long as the caller holds `*ppKeeper`, also when the
  // block's bytes are replaced meanwhile.
  virtual HRESULT Lend(const BYTE** ppBytes, ULONG* pcbSize, IUnknown** ppKeeper) = 0;
};
