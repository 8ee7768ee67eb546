/*
 * Keeps a stream's bytes in one vector with a single position, which Read, Write and CopyTo
 * advance and Seek sets. The position may lie past the end: reads there return nothing, and a
 * write there first fills the gap with zeros. Changes go straight to the vector, so Commit and
 * Revert succeed without doing anything, and region locks are refused. A new stream starts empty
 * at position 0.
 */
#include <com/guarded.h>
#include <com/object.h>
#include <ole/stream.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace ole {
namespace {

class MemoryStream : public com::Object<IStream> {
 public:
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // A position past the end counts as nothing left, since the plain subtraction would wrap. With
    // 10 bytes and the position at 8, a request for 5 copies 2 and still returns S_OK; pcbRead
    // tells the caller of the short read.
    const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const auto n = static_cast<ULONG>(std::min<uint64_t>(cb, available));
    if (n) std::memcpy(pv, bytes_.data() + position_, n);
    position_ += n;
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (position_ > std::numeric_limits<size_t>::max() - cb) return STG_E_WRITEFAULT;
    return com::Guarded([&] {
      const size_t end = static_cast<size_t>(position_) + cb;
      // With 4 bytes and the position at 10, writing 2 gives 12 bytes, of which 4 to 9 are zero.
      // Growing comes before the copy and the move of the position, so a failed allocation leaves
      // both as they were.
      if (end > bytes_.size()) bytes_.resize(end);
      if (cb) std::memcpy(bytes_.data() + position_, pv, cb);
      position_ = end;
      if (pcbWritten) *pcbWritten = cb;
      return S_OK;
    });
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override {
    int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(bytes_.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    int64_t target = 0;
    // Checked before position_ changes, so a refused seek leaves it alone. A target past the end
    // is accepted and does not grow the stream.
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<uint64_t>(target);
    if (new_position) new_position->QuadPart = position_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > std::numeric_limits<size_t>::max()) return E_OUTOFMEMORY;
    return com::Guarded([&] {
      // position_ is not moved, so shrinking can leave it past the end.
      bytes_.resize(static_cast<size_t>(size.QuadPart));
      return S_OK;
    });
  }
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    if (!target) return STG_E_INVALIDPOINTER;
    const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    // Write takes its count as a ULONG, so n is capped to fit one call.
    const uint64_t n = std::min<uint64_t>({cb.QuadPart, available, std::numeric_limits<ULONG>::max()});
    ULONG written = 0;
    const HRESULT hr = target->Write(bytes_.data() + position_, static_cast<ULONG>(n), &written);
    position_ += n;
    if (pcbRead) pcbRead->QuadPart = n;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }
  HRESULT Clone(IStream** stream) override {
    if (stream) *stream = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

}  // namespace

HRESULT CreateMemoryStream(IStream** stream) {
  if (!stream) return E_POINTER;
  return com::MakeAndQuery<MemoryStream>(IStream::iid, reinterpret_cast<void**>(stream));
}

}  // namespace ole
