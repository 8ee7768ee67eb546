// The message box component: skinned message boxes with the usual flag
// words and result codes, and the about box. The frame sites it and hands
// it to every component that shows messages.
#pragma once

#include <TarkelHelperObj/TarkelHelperObj.h>
#include <automation/dispatch.h>
#include <com/object.h>
#include <com/site.h>
#include <interfaces/skin.h>
#include <ole/picture.h>

namespace tarkel_helper {

class MsgBox : public com::Object<automation::DualImpl<IMsgBox>, com::ObjectWithSiteImpl> {
 public:
  // Prepares with `spSkinManager` (may be null: unskinned boxes) without a
  // frame, hence without an about picture.
  HRESULT Init(IUnknown* spSkinManager) override;
  // E_FAIL before Init or a site; the box's result in lRet.
  HRESULT MessageBox(BSTR bstrMessage, BSTR bstrTitle, LONG lFlg, LONG* lRet) override;
  // E_FAIL unless sited on the frame.
  HRESULT AboutBox() override;

 protected:
  // A frame site gives the skin manager and the about picture; clearing the
  // site keeps both.
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  bool initialised_ = false;
  bool about_ready_ = false;
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<IPicture> about_picture_;
};

}  // namespace tarkel_helper
