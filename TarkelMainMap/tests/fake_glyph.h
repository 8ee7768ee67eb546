// A stand-in for the overlay graphics control that logs its attaching and
// detaching into an engine stand-in's log and answers everything else
// E_NOTIMPL, registered under the control's class identifier while it lives.
#pragma once

#include <interfaces/glyph.h>

#include <com/activation.h>
#include <com/class_factory.h>
#include <com/object.h>
#include <zn_fakes/fake_map_engine.h>
#include <zn_fakes/refusing_glyph_ctrl.h>

#include <memory>

#include "main_map_window.h"

namespace tarkel_main_map {

// Shares the log with the factory that made it, so creation, attaching and detaching appear in one
// sequence.
class FakeGlyphCtrl : public zn_fakes::RefusingGlyphCtrl {
 public:
  explicit FakeGlyphCtrl(std::shared_ptr<zn_fakes::EngineCallLog> log) : log_(std::move(log)) {}

  HRESULT Init(IDispatch* lpDispatch, VARIANT_BOOL* fRet) override {
    // Only whether an object was passed is recorded; the pointer is not kept, so the fake adds no
    // reference to the caller's object.
    log_->calls.push_back(lpDispatch ? "glyph.Init(object)" : "glyph.Init(null)");
    if (fRet) *fRet = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT DeInit() override {
    log_->calls.push_back("glyph.DeInit()");
    return S_OK;
  }

 private:
  std::shared_ptr<zn_fakes::EngineCallLog> log_;
};

// Construction registers the factory and destruction revokes it, so an instance must be alive when
// the code under test creates the control.
class FakeGlyphClass {
 public:
  explicit FakeGlyphClass(std::shared_ptr<zn_fakes::EngineCallLog> log) : factory_(com::Make<Factory>(std::move(log))) {
    CoRegisterClassObject(kNetGlyphCtrlClass, factory_.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  // Controls already handed out still have their log, as each shares ownership of it.
  ~FakeGlyphClass() { CoRevokeClassObject(cookie_); }
  // A copy would hold the same cookie and revoke the registration twice.
  FakeGlyphClass(const FakeGlyphClass&) = delete;
  FakeGlyphClass& operator=(const FakeGlyphClass&) = delete;

 private:
  class Factory : public com::ClassFactoryBase {
   public:
    explicit Factory(std::shared_ptr<zn_fakes::EngineCallLog> log) : log_(std::move(log)) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
      // Logged before the object exists, so this entry comes ahead of its Init and is written even
      // if the requested interface is refused.
      log_->calls.push_back("glyph.Created");
      // The log is passed without a move because the factory needs it again for the next control.
      return com::MakeAndQuery<FakeGlyphCtrl>(riid, ppv, log_);
    }

   private:
    std::shared_ptr<zn_fakes::EngineCallLog> log_;
  };
  com::ComPtr<Factory> factory_;
  DWORD cookie_ = 0;
};

}  // namespace tarkel_main_map
