// The loader's class factory: it builds the one loader object when it is
// built itself, and hands that object to every creation, or the failure of
// its construction.
#pragma once

#include "loader_proxy.h"

#include <com/class_factory.h>

namespace fenric_loader {

class LoaderClassFactory : public com::ClassFactoryBase {
 public:
  LoaderClassFactory() : instance_(com::Make<LoaderProxy>()) {
    construction_ = instance_ ? instance_->FinalConstruct() : E_OUTOFMEMORY;
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (FAILED(construction_)) return construction_;
    return instance_->QueryInterface(riid, ppv);
  }

  // Drops the factory's own reference when the program ends.
  void ReleaseInstance() { instance_.Reset(); }

 private:
  com::ComPtr<LoaderProxy> instance_;
  HRESULT construction_;
};

}  // namespace fenric_loader
