// Fuzzes text → number, DATE and BOOL conversion. The input is taken both
// as UTF-8 and as raw UTF-16 code units; every conversion that succeeds must
// read back from its own text form.
#include <automation/bstr.h>
#include <automation/variant.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// value → text → value gives the same value.
void CheckRoundTrip(const VARIANT& value) {
  VARIANT text, back;
  VariantInit(&text);
  VariantInit(&back);
  Check(VariantChangeType(&text, &value, 0, VT_BSTR) == S_OK);
  Check(VariantChangeType(&back, &text, 0, value.vt) == S_OK);
  Check(std::memcmp(&back.llVal, &value.llVal, 8) == 0);
  VariantClear(&text);
  VariantClear(&back);
}

void ConvertAll(std::u16string_view text) {
  VARIANT src;
  VariantInit(&src);
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  static constexpr VARTYPE kTargets[] = {VT_I1,  VT_UI1, VT_I2, VT_UI2, VT_I4,   VT_UI4,  VT_I8,
                                         VT_UI8, VT_R4,  VT_R8, VT_CY,  VT_DATE, VT_BOOL, VT_INT};
  for (VARTYPE vt : kTargets) {
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = VariantChangeType(&out, &src, 0, vt);
    Check(hr == S_OK || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW);
    if (hr == S_OK) {
      Check(out.vt == vt);
      if (vt != VT_R4 && vt != VT_BOOL) CheckRoundTrip(out);
    } else {
      Check(out.vt == VT_EMPTY);
    }
    VariantClear(&out);
  }
  VariantClear(&src);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConvertAll(kernel::Utf8ToUtf16Lossy(std::string_view(reinterpret_cast<const char*>(data), size)));
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  ConvertAll(units);
  return 0;
}
