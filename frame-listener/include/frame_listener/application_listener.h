// What every listener of the frame's application broadcasts shares: the
// notifications it does not act on answer E_NOTIMPL, and the frame given as
// its site is where it advises itself.
//
//   class TarkelMapHistory
//       : public com::Object<automation::DualImpl<IMapHistory>, frame_listener::ApplicationListenerImpl,
//                            frame_listener::ApplicationSiteImpl> {
//     HRESULT OnAddHistory(...) override;   // only the notifications it handles
//   };
#pragma once

#include <interfaces/command_hub.h>

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/site.h>

namespace frame_listener {

// IApplicationListener with every notification answered E_NOTIMPL.
class ApplicationListenerImpl : public automation::DualImpl<IApplicationListener> {
 public:
  HRESULT ChangedPosition(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT ChangedRealScale(LONG) override { return E_NOTIMPL; }
  HRESULT ChangedDisp() override { return E_NOTIMPL; }
  HRESULT OnRequestRivurudev(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnCompletedRivurudev(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnShowFunctionWindow(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnShowPrintDialog(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnShowSpot(IDispatch*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT OnAddSpot(IDispatch*) override { return E_NOTIMPL; }
  HRESULT OnRemoveSpot(IDispatch*) override { return E_NOTIMPL; }
  HRESULT OnActionSpot(IDispatch*, LONG) override { return E_NOTIMPL; }
  HRESULT OnAddHistory(LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT OnBackHistory() override { return E_NOTIMPL; }
  HRESULT OnForwardHistory() override { return E_NOTIMPL; }
  HRESULT OnUpdateHistory() override { return E_NOTIMPL; }
  HRESULT OnAddFavorite(LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT OnRenameFavorite(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT OnRemoveFavorite(BSTR) override { return E_NOTIMPL; }
  HRESULT OnUpdateFavorite() override { return E_NOTIMPL; }
  HRESULT OnNavigate(BSTR) override { return E_NOTIMPL; }
  HRESULT OnMoveMap(LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT OnProcessRunning(LONG) override { return E_NOTIMPL; }
};

// IObjectWithSite for a listener of the frame. Setting a site leaves the
// previous site's connection point, then advises the object (asked for its
// IApplicationListener by the connection point) on the new site's one:
// E_FAIL when the site is no connection point container, the failure of
// FindConnectionPoint or Advise, else S_OK. The site is kept in every case;
// clearing it ends the advise, which breaks the reference cycle between the
// frame and its listener.
class ApplicationSiteImpl : public com::ObjectWithSiteImpl {
 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;
  // The frame's command interface, asked of the site at each use; empty when
  // there is no site or it lacks one.
  com::ComPtr<IApplicationCommand> Frame() const { return SiteAs<IApplicationCommand>(); }

 private:
  com::ComPtr<IConnectionPoint> connection_point_;
  DWORD cookie_ = 0;
};

}  // namespace frame_listener
