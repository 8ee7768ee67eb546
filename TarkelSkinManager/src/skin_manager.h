// The skin manager object: loads one skin file, answers item values and
// rectangles, resizes window items in memory, and tells the advised skinned
// windows when a skin was loaded or a window's layout changed. Sinks may call
// back into it while they are told; a sink unadvised meanwhile is not told.
#pragma once

#include "skin_document.h"

#include <TarkelSkinManager/TarkelSkinManager.h>
#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>

namespace tarkel_skin {

class SkinManager : public com::Object<automation::DualImpl<ITarkelSkin>, com::ConnectionPointContainerImpl> {
 public:
  SkinManager();

  // Only full local paths: "\" counts as a separator, URLs are not paths.
  HRESULT Load(BSTR bstrFileName) override;
  HRESULT GetInfo(BSTR bstrObjectID, BSTR bstrPath, VARIANT* pData) override;
  HRESULT GetRect(BSTR bstrObjectID, RECT* pRect) override;
  HRESULT Resize(BSTR bstrOwnerObjectID, RECT* pRect) override;
  // The skin file's folder with a trailing "/", once a Load has set it (even
  // a Load whose file did not parse).
  HRESULT GetBaseDirectory(BSTR* bstrBaseDirectory) override;

 protected:
  ~SkinManager() override;

 private:
  SkinDocument skin_;
  com::ConnectionPoint<ITarkelSkinEvents> events_{GetUnknown()};
};

}  // namespace tarkel_skin
