/*
 * Reports no type information and turns each Invoke into a record that owns its arguments, so a
 * test can examine them after the caller has freed its own.
 */
#include <zn_testing/recording_sink.h>

namespace zn_testing {

HRESULT RecordingSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT RecordingSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT RecordingSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  RecordedEvent event{id, {}};
  if (params) {
    // Counting down undoes the last-first order: with two arguments, i is 1, then 0. Comparing
    // before the decrement ends the loop at zero without using a wrapped index.
    for (UINT i = params->cArgs; i-- > 0;) {
      ScriptValue value;
      VariantCopyInd(value.get(), &params->rgvarg[i]);
      event.args.push_back(value);
    }
  }
  events_.push_back(std::move(event));
  return S_OK;
}

HRESULT RecordingSink::QueryOther(REFIID riid, void** ppv) {
  if (riid != events_iid_) return E_NOINTERFACE;
  // The pointer handed out carries a reference that the caller must release.
  AddRef();
  *ppv = static_cast<IDispatch*>(this);
  return S_OK;
}

}  // namespace zn_testing
