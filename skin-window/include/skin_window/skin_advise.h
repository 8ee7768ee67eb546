// Following one skin manager: what SkinWindow and the skinned controls do
// when they are given a skin, and how they read their items.
#pragma once

#include <interfaces/skin.h>

#include <com/ptr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skin_window {

// Leaves the events of `*skin` (with `*cookie`), then, for a non-null
// `new_skin`, advises `sink` on its events and keeps it in `*skin`. E_FAIL
// when `new_skin` is no skin manager; the advise's failure when it fails.
HRESULT ChangeSkin(IUnknown* new_skin, ITarkelSkinEvents* sink, com::ComPtr<ITarkelSkin>* skin, DWORD* cookie);

// Whether the window item `owner_id` owns the item `id` ("Owner.Part"): the
// part of `id` before its first ".", BEL or line feed equals it.
bool IsOwnedBy(std::u16string_view id, BSTR owner_id);

// The skin's text at `path` under the item `id`; nullopt when it is missing.
std::optional<std::u16string> ReadSkinText(ITarkelSkin* skin, std::u16string_view id, const char16_t* path);

// The skin's number at `path` under the item `id`, converted from text to a
// 32-bit integer as a VARIANT converts (a decimal number, rounded to a whole
// one); nullopt when it is missing or no decimal number ("0xFF", "#FF").
std::optional<int32_t> ReadSkinNumber(ITarkelSkin* skin, std::u16string_view id, const char16_t* path);

}  // namespace skin_window
