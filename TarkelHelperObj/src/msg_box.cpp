/*
 * Prepares the component from its site or through Init, and opens each box within the call that
 * asks for it. A frame site supplies the skin and the version picture, Init the skin alone, which
 * is why two flags record what is ready. Both box calls hold a reference to the component and
 * disable the thread's windows before they enter the modal loop.
 */
#include "msg_box.h"

#include "about_dialog.h"
#include "box_choice.h"
#include "message_box_dialog.h"

#include <automation/bstr.h>
#include <com/guarded.h>
#include <interfaces/command_hub.h>
#include <interfaces/product_info.h>
#include <user/thread_windows.h>

namespace tarkel_helper {
namespace {

using automation::Bstr;
using automation::BstrView;

// The version picture in the installation's system folder; null when it
// does not load.
com::ComPtr<IPicture> LoadVersionPicture(IApplicationCommand* frame) {
  com::ComPtr<IUnknown> folder_unknown;
  if (FAILED(frame->get_ProductFolder(folder_unknown.GetAddressOf()))) return nullptr;
  com::ComPtr<IZORProductFolder> folder = com::QueryTo<IZORProductFolder>(folder_unknown.Get());
  Bstr system;
  if (!folder || FAILED(folder->get_SystemFolder(system.ReleaseAndGetAddressOf()))) return nullptr;
  std::u16string path(BstrView(system.Get()));
  // "/opt/sys" becomes "/opt/sys/version.bmp"; an empty folder gives the bare file name.
  if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path += u'/';
  path += u"version.bmp";
  com::ComPtr<IPicture> picture;
  if (FAILED(OleLoadPicturePath(Bstr(path).Get(), nullptr, 0, 0, IPicture::iid,
                                reinterpret_cast<void**>(picture.GetAddressOf()))))
    return nullptr;
  return picture;
}

}  // namespace

HRESULT MsgBox::OnSiteChanged(IUnknown*, IUnknown* current) {
  if (!current) return S_OK;
  return com::Guarded([&] {
    com::ComPtr<IApplicationCommand> frame = SiteAs<IApplicationCommand>();
    if (!frame) return S_OK;  // not the frame: nothing to prepare from
    com::ComPtr<IUnknown> skin;
    frame->get_SkinManager(skin.GetAddressOf());
    skin_ = com::QueryTo<ITarkelSkin>(skin.Get());
    about_picture_ = LoadVersionPicture(frame.Get());
    // Set even when the picture did not load; the about box then opens empty.
    about_ready_ = true;
    initialised_ = true;
    return S_OK;
  });
}

HRESULT MsgBox::Init(IUnknown* spSkinManager) {
  skin_ = com::QueryTo<ITarkelSkin>(spSkinManager);
  initialised_ = true;
  return S_OK;
}

HRESULT MsgBox::MessageBox(BSTR bstrMessage, BSTR bstrTitle, LONG lFlg, LONG* lRet) {
  // On a refusal lRet keeps the caller's value, as it is written only after the box has closed.
  if (!lRet) return E_POINTER;
  // Tested first, so a refused call does not disable and enable windows.
  if (!initialised_) return E_FAIL;
  return com::Guarded([&] {
    // A page may release the component from inside the box's modal loop.
    com::ComPtr<IMsgBox> keep_alive(this);
    // Declared after keep_alive and so destroyed before it: the windows are enabled again while
    // the component still exists.
    user::ThreadWindowsDisabled disabled;
    MessageBoxDialog dialog(skin_.Get(), ChooseBox(lFlg), std::u16string(BstrView(bstrMessage)),
                            std::u16string(BstrView(bstrTitle)));
    *lRet = dialog.Run(GetActiveWindow());
    return S_OK;
  });
}

HRESULT MsgBox::AboutBox() {
  if (!initialised_ || !about_ready_) return E_FAIL;
  return com::Guarded([&] {
    com::ComPtr<IMsgBox> keep_alive(this);
    // The dialog borrows the picture's bitmap handle, and a new site during the modal loop may
    // replace about_picture_; this reference keeps the shown picture alive.
    com::ComPtr<IPicture> picture = about_picture_;
    user::ThreadWindowsDisabled disabled;
    RunAboutDialog(GetActiveWindow(), picture.Get());
    return S_OK;
  });
}

}  // namespace tarkel_helper
