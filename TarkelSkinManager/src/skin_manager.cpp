/*
 * Puts the COM interface over SkinDocument: each method converts its BSTRs, lets the document do
 * the work and maps the result to an HRESULT. Null output pointers are refused before the document
 * is touched. Load and Resize change the document first and fire their event only on success, so a
 * sink calling back reads the new state.
 */
#include "skin_manager.h"

#include <automation/bstr.h>
#include <com/guarded.h>
#include <kernel/codepage.h>

namespace tarkel_skin {

using automation::BstrView;

SkinManager::SkinManager() { AddConnectionPoint(&events_); }

SkinManager::~SkinManager() { events_.UnadviseAll(); }

HRESULT SkinManager::Load(BSTR bstrFileName) {
  return com::Guarded([&] {
    HRESULT hr = skin_.Load(kernel::Utf16ToUtf8Lossy(BstrView(bstrFileName)));
    // No sink is told, although the old skin may already be gone.
    if (FAILED(hr)) return E_FAIL;
    events_.Fire([](ITarkelSkinEvents* sink) { sink->OnImageChanged(); });
    return S_OK;
  });
}

HRESULT SkinManager::GetInfo(BSTR bstrObjectID, BSTR bstrPath, VARIANT* pData) {
  if (!pData) return E_POINTER;
  return com::Guarded([&] {
    std::optional<std::u16string> text =
        skin_.Info(std::u16string(BstrView(bstrObjectID)), std::u16string(BstrView(bstrPath)));
    // A missing value is still S_OK with pData untouched, so callers must initialise it to tell
    // the cases apart.
    if (!text) return S_OK;
    BSTR value = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    if (!value) return E_OUTOFMEMORY;
    pData->vt = VT_BSTR;
    pData->bstrVal = value;
    return S_OK;
  });
}

HRESULT SkinManager::GetRect(BSTR bstrObjectID, RECT* pRect) {
  if (!pRect) return E_POINTER;
  return com::Guarded([&] {
    // An unknown item also gives S_OK and leaves pRect unwritten.
    if (std::optional<RECT> rect = skin_.Rect(std::u16string(BstrView(bstrObjectID)))) *pRect = *rect;
    return S_OK;
  });
}

HRESULT SkinManager::Resize(BSTR bstrOwnerObjectID, RECT* pRect) {
  if (!pRect) return E_POINTER;
  return com::Guarded([&] {
    // A refused resize may have written some edges already, yet fires no event.
    if (FAILED(skin_.Resize(std::u16string(BstrView(bstrOwnerObjectID)), *pRect))) return E_FAIL;
    // The sinks get their own copy: one of them may free what it was given.
    automation::Bstr owner(BstrView(bstrOwnerObjectID));
    events_.Fire([&](ITarkelSkinEvents* sink) { sink->OnLayoutChanged(owner.Get()); });
    return S_OK;
  });
}

HRESULT SkinManager::GetBaseDirectory(BSTR* bstrBaseDirectory) {
  if (!bstrBaseDirectory) return E_POINTER;
  *bstrBaseDirectory = nullptr;
  return com::Guarded([&] {
    if (skin_.base_directory().empty()) return E_FAIL;
    *bstrBaseDirectory = automation::Bstr::FromUtf8(skin_.base_directory()).Detach();
    return *bstrBaseDirectory ? S_OK : E_OUTOFMEMORY;
  });
}

}  // namespace tarkel_skin
