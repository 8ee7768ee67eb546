/*
 * Connects event sinks to a skin manager and reads values of its items for them. Changing the skin
 * goes through the manager's connection point: the old connection is ended before the new manager
 * is looked at, and the caller's skin pointer and cookie are kept in step with it. A value is
 * fetched as text, and a number is made by converting that text, so both readers treat a missing
 * value alike.
 */
#include <skin_window/skin_advise.h>

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/connection_point.h>

namespace skin_window {
namespace {

com::ComPtr<IConnectionPoint> EventsOf(IUnknown* skin) {
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(skin);
  com::ComPtr<IConnectionPoint> point;
  if (container) container->FindConnectionPoint(ITarkelSkinEvents::iid, point.GetAddressOf());
  return point;
}

}  // namespace

HRESULT ChangeSkin(IUnknown* new_skin, ITarkelSkinEvents* sink, com::ComPtr<ITarkelSkin>* skin, DWORD* cookie) {
  if (*skin) {
    // The unadvise may release the sink's last reference elsewhere; the old
    // skin is let go only after it.
    com::ComPtr<ITarkelSkin> old = std::move(*skin);
    if (com::ComPtr<IConnectionPoint> point = EventsOf(old.Get())) point->Unadvise(*cookie);
    *cookie = 0;
  }
  if (!new_skin) return S_OK;
  com::ComPtr<ITarkelSkin> manager = com::QueryTo<ITarkelSkin>(new_skin);
  com::ComPtr<IConnectionPoint> point = EventsOf(new_skin);
  // The old skin is already left here, so after E_FAIL the caller has no skin at all, not its
  // previous one.
  if (!manager || !point) return E_FAIL;
  *skin = manager;
  const HRESULT hr = point->Advise(sink, cookie);
  // A refused advise takes the pointer back, so that a set skin goes with a cookie that Unadvise
  // can use.
  if (FAILED(hr)) *skin = nullptr;
  return hr;
}

bool IsOwnedBy(std::u16string_view id, BSTR owner_id) {
  // The owner is what stands before the first dot, BEL or line feed: "Main.Zoom" belongs to
  // "Main". Without a separator, find_first_of gives npos and the whole identifier is compared.
  return id.substr(0, id.find_first_of(u".\a\n")) == automation::BstrView(owner_id);
}

std::optional<std::u16string> ReadSkinText(ITarkelSkin* skin, std::u16string_view id, const char16_t* path) {
  VARIANT value;
  VariantInit(&value);
  std::optional<std::u16string> text;
  // A value of another type than text counts as missing; it is still cleared below.
  if (skin && SUCCEEDED(skin->GetInfo(automation::Bstr(id).Get(), automation::Bstr(path).Get(), &value)) &&
      value.vt == VT_BSTR) {
    text.emplace(automation::BstrView(value.bstrVal));
  }
  VariantClear(&value);
  return text;
}

std::optional<int32_t> ReadSkinNumber(ITarkelSkin* skin, std::u16string_view id, const char16_t* path) {
  const std::optional<std::u16string> text = ReadSkinText(skin, id, path);
  if (!text) return std::nullopt;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = automation::Bstr(*text).Detach();
  std::optional<int32_t> number;
  // The conversion works in place: the variant then holds the number, or after a failure still the
  // string, and the one VariantClear below suits both.
  if (SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4))) number = value.lVal;
  VariantClear(&value);
  return number;
}

}  // namespace skin_window
