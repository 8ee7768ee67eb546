// BSTR: length-prefixed UTF-16 text. The allocation holds a 32-bit byte length
// just before the characters and a zero character after them; the text itself
// may contain zero characters. A null BSTR is the empty text.
#pragma once

#include <base/hresult.h>
#include <base/types.h>
#include <kernel/codepage.h>

#include <string>
#include <string_view>
#include <utility>

BSTR SysAllocString(const OLECHAR* psz);
// `len` characters copied from `pch`, or left zero when `pch` is null.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT len);
// `len` bytes copied from `psz`, or left zero when it is null; the result
// may hold an odd number of bytes.
BSTR SysAllocStringByteLen(const char* psz, UINT len);
// Replace *pbstr by a new copy; the source may point into *pbstr. TRUE on success.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

namespace automation {

// The characters of a BSTR (empty for null), embedded zeros included.
inline std::u16string_view BstrView(BSTR b) { return {b ? b : u"", SysStringLen(b)}; }

// Copies `text` into the caller's [out] BSTR: E_POINTER when there is none,
// `no_memory` when the copy cannot be made.
HRESULT CopyTextOut(std::u16string_view text, BSTR* out, HRESULT no_memory = E_OUTOFMEMORY);

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text);
  static Bstr FromUtf8(std::string_view text) { return Bstr(kernel::Utf8ToUtf16Lossy(text)); }
  // Takes over a BSTR the caller owns.
  static Bstr Attach(BSTR b) {
    Bstr r;
    r.b_ = b;
    return r;
  }
  Bstr(const Bstr& o) : Bstr(o.View()) {}
  Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  Bstr& operator=(Bstr o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~Bstr() { SysFreeString(b_); }

  BSTR Get() const { return b_; }
  // Frees the held text and gives the address to receive a new one ([out] BSTR*).
  BSTR* ReleaseAndGetAddressOf() {
    SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  BSTR Detach() { return std::exchange(b_, nullptr); }
  UINT Length() const { return SysStringLen(b_); }
  std::u16string_view View() const { return BstrView(b_); }
  std::string ToUtf8() const { return kernel::Utf16ToUtf8Lossy(View()); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace automation
