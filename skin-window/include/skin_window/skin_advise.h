// Following one skin manager's events: what SkinWindow and the skinned
// controls do when they are given a skin.
#pragma once

#include <interfaces/skin.h>

#include <com/ptr.h>

namespace skin_window {

// Leaves the events of `*skin` (with `*cookie`), then, for a non-null
// `new_skin`, advises `sink` on its events and keeps it in `*skin`. E_FAIL
// when `new_skin` is no skin manager; the advise's failure when it fails.
HRESULT ChangeSkin(IUnknown* new_skin, ITarkelSkinEvents* sink, com::ComPtr<ITarkelSkin>* skin, DWORD* cookie);

}  // namespace skin_window
