// The generic IDispatch over generated interface tables.
//
// Arguments arrive as a script host sends them: rgvarg holds the named
// arguments first (in the order of rgdispidNamedArgs), then the positional
// ones last to first. A named argument's DISPID is the position of the
// parameter in the member's declaration (what GetIDsOfNames hands out for
// parameter names). A property put carries its value as the single named
// argument DISPID_PROPERTYPUT, which goes to the member's last parameter.
#include <automation/dispatch.h>
#include <automation/variant.h>
#include <com/guarded.h>

#include "typed_value.h"

#include <cstring>
#include <new>
#include <vector>

namespace automation {
namespace {

constexpr WORD kPutKinds = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;

bool NameEquals(const char* table_name, const OLECHAR* name) {
  if (!table_name) return false;
  auto lower = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
  size_t i = 0;
  for (; table_name[i] && name[i]; ++i)
    if (lower(static_cast<unsigned char>(table_name[i])) != lower(name[i])) return false;
  return table_name[i] == 0 && name[i] == 0;
}

// Calls fn(member) for each member of the table and its bases until it returns true.
template <class Fn>
const MemberInfo* FindInChain(const InterfaceInfo& info, Fn fn) {
  for (const InterfaceInfo* t = &info; t; t = t->base)
    for (size_t i = 0; i < t->member_count; ++i)
      if (fn(t->members[i])) return &t->members[i];
  return nullptr;
}

// The position of parameter `name` among the parameters of the members that
// share `member`'s DISPID (a property's get and put), or -1.
DISPID FindParameter(const InterfaceInfo& info, const MemberInfo& member, const OLECHAR* name) {
  DISPID found = DISPID_UNKNOWN;
  FindInChain(info, [&](const MemberInfo& m) {
    if (m.dispid != member.dispid) return false;
    for (uint8_t p = 0; p < m.param_count; ++p) {
      if (NameEquals(m.params[p].name, name)) {
        found = p;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool IsRetval(const ParamInfo& p) { return p.flags & kParamRetval; }
bool IsOut(const ParamInfo& p) { return (p.flags & kParamOut) && !IsRetval(p); }
VARTYPE DeclaredType(const ParamInfo& p) { return p.vt & ~VT_BYREF; }
bool IsInterfaceType(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// A script leaves out an optional argument by passing DISP_E_PARAMNOTFOUND.
bool IsMissing(const VARIANT* arg) { return arg->vt == VT_ERROR && arg->scode == DISP_E_PARAMNOTFOUND; }

// The VARIANTs handed to the thunk; whatever they still own is freed at the end.
class Slots {
 public:
  explicit Slots(size_t n) : v_(n) {
    for (auto& s : v_) VariantInit(&s);
  }
  ~Slots() {
    for (auto& s : v_) VariantClear(&s);
  }
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  VARIANT& operator[](size_t i) { return v_[i]; }
  VARIANT* data() { return v_.data(); }

 private:
  std::vector<VARIANT> v_;
};

// Which caller argument (an index into rgvarg) goes to each parameter.
HRESULT MapArguments(const MemberInfo& m, const DISPPARAMS& dp, std::vector<const VARIANT*>* args, UINT* arg_err) {
  std::vector<uint8_t> callable;  // non-retval parameters in declaration order
  for (uint8_t p = 0; p < m.param_count; ++p)
    if (!IsRetval(m.params[p])) callable.push_back(p);
  args->assign(m.param_count, nullptr);

  UINT named = dp.cNamedArgs;
  if (m.invkind & kPutKinds) {
    if (dp.cNamedArgs == 0 || dp.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTOPTIONAL;
    if (dp.cNamedArgs > 1) return DISP_E_NONAMEDARGS;
    if (callable.empty()) return DISP_E_BADPARAMCOUNT;
    (*args)[callable.back()] = &dp.rgvarg[0];
    callable.pop_back();
    named = 0;  // the value is placed; the rest are positional
  }
  const UINT first_positional = dp.cNamedArgs;
  const UINT positional = dp.cArgs - first_positional;
  if (positional > callable.size()) return DISP_E_BADPARAMCOUNT;
  for (UINT i = 0; i < positional; ++i) (*args)[callable[i]] = &dp.rgvarg[dp.cArgs - 1 - i];
  for (UINT j = 0; j < named; ++j) {
    const DISPID id = dp.rgdispidNamedArgs[j];
    if (id < 0 || id >= m.param_count || IsRetval(m.params[id]) || (*args)[id]) {
      if (arg_err) *arg_err = j;
      return DISP_E_PARAMNOTFOUND;
    }
    (*args)[id] = &dp.rgvarg[j];
  }
  for (uint8_t p = 0; p < m.param_count; ++p)
    if (!IsRetval(m.params[p]) && !(m.params[p].flags & kParamOptional) && !(*args)[p]) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

// An [out] argument must be a reference to a VARIANT or to the declared type.
bool IsWritableReference(const ParamInfo& p, const VARIANT* arg) {
  return arg->byref && (arg->vt == (VT_BYREF | VT_VARIANT) || arg->vt == (VT_BYREF | DeclaredType(p)));
}

// Fills the slot of an [in] or [in, out] parameter from the caller's argument.
HRESULT Coerce(const ParamInfo& p, const VARIANT* arg, VARIANT* slot) {
  const VARTYPE vt = DeclaredType(p);
  if (vt == VT_VARIANT) return VariantCopyInd(slot, arg);
  if (!IsInterfaceType(vt)) return VariantChangeType(slot, arg, 0, vt);
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantCopyInd(&value, arg);
  if (FAILED(hr)) return hr;
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
    // Nothing, null: a null interface pointer.
    slot->vt = vt;
    slot->punkVal = nullptr;
    return S_OK;
  }
  hr = VariantChangeType(slot, &value, 0, vt);
  VariantClear(&value);
  if (FAILED(hr) || !p.iid || !slot->punkVal) return hr;
  IUnknown* queried = nullptr;
  hr = slot->punkVal->QueryInterface(*p.iid, reinterpret_cast<void**>(&queried));
  if (FAILED(hr) || !queried) return DISP_E_TYPEMISMATCH;
  slot->punkVal->Release();
  slot->punkVal = queried;
  return S_OK;
}

// The slot of a parameter left out: VT_ERROR/DISP_E_PARAMNOTFOUND for a
// VARIANT, a zero value of the declared type otherwise.
void FillMissing(const ParamInfo& p, VARIANT* slot) {
  if (DeclaredType(p) == VT_VARIANT) {
    slot->vt = VT_ERROR;
    slot->scode = DISP_E_PARAMNOTFOUND;
  } else {
    slot->vt = DeclaredType(p);
  }
}

// Moves an [out] slot's value into the caller's reference. For a VARIANT
// reference and for [in, out] the old value is freed; a pure [out] typed
// reference holds nothing the callee may free.
void WriteBack(const ParamInfo& p, VARIANT* slot, const VARIANT* arg) {
  if (arg->vt == (VT_BYREF | VT_VARIANT)) {
    VariantClear(arg->pvarVal);
    *arg->pvarVal = *slot;
  } else {
    const VARTYPE vt = DeclaredType(p);
    if (p.flags & kParamIn) detail::ClearValue(vt, arg->byref);
    std::memcpy(arg->byref, &slot->llVal, detail::ValueSize(vt));
  }
  VariantInit(slot);
}

HRESULT Invoke(const InterfaceInfo& info, void* self, DISPID id, WORD flags, DISPPARAMS* dp, VARIANT* result,
               UINT* arg_err) {
  if (!dp || (dp->cArgs && !dp->rgvarg) || dp->cNamedArgs > dp->cArgs || (dp->cNamedArgs && !dp->rgdispidNamedArgs))
    return E_INVALIDARG;
  const MemberInfo* m = FindInChain(info, [&](const MemberInfo& x) { return x.dispid == id && (x.invkind & flags); });
  if (!m) return DISP_E_MEMBERNOTFOUND;

  std::vector<const VARIANT*> args;
  HRESULT hr = MapArguments(*m, *dp, &args, arg_err);
  if (FAILED(hr)) return hr;
  // The caller's index of an argument, for *puArgErr.
  auto index_of = [&](const VARIANT* arg) { return static_cast<UINT>(arg - dp->rgvarg); };

  Slots slots(m->param_count);
  int retval = -1;
  for (uint8_t i = 0; i < m->param_count; ++i) {
    const ParamInfo& p = m->params[i];
    VARIANT* slot = &slots[i];
    const VARIANT* arg = args[i];
    if (IsRetval(p)) {
      retval = i;
      if (DeclaredType(p) != VT_VARIANT) slot->vt = DeclaredType(p);
      continue;
    }
    if (IsOut(p) && arg && !IsWritableReference(p, arg)) {
      if (arg_err) *arg_err = index_of(arg);
      return DISP_E_TYPEMISMATCH;
    }
    if (!(p.flags & kParamIn) && IsOut(p)) {
      if (DeclaredType(p) != VT_VARIANT) slot->vt = DeclaredType(p);
      continue;
    }
    if (!arg || ((p.flags & kParamOptional) && IsMissing(arg))) {
      FillMissing(p, slot);
      continue;
    }
    hr = Coerce(p, arg, slot);
    if (FAILED(hr)) {
      VariantInit(slot);
      if (hr == E_OUTOFMEMORY) return hr;
      if (arg_err) *arg_err = index_of(arg);
      return DISP_E_TYPEMISMATCH;
    }
  }

  hr = m->call(self, slots.data());
  if (FAILED(hr)) return hr;

  for (uint8_t i = 0; i < m->param_count; ++i)
    if (IsOut(m->params[i]) && args[i]) WriteBack(m->params[i], &slots[i], args[i]);
  if (result) {
    VariantInit(result);
    if (retval >= 0) std::swap(*result, slots[retval]);
  }
  return hr;
}

}  // namespace

HRESULT TableGetIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids) {
  if (count == 0) return S_OK;
  if (!names || !ids) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  const MemberInfo* member = FindInChain(info, [&](const MemberInfo& m) { return NameEquals(m.name, names[0]); });
  if (!member) return DISP_E_UNKNOWNNAME;
  ids[0] = member->dispid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < count; ++i) {
    ids[i] = names[i] ? FindParameter(info, *member, names[i]) : DISPID_UNKNOWN;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TableInvoke(const InterfaceInfo& info, void* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excep, UINT* arg_err) {
  return com::Guarded([&] { return Invoke(info, self, id, flags, params, result, arg_err); });
}

}  // namespace automation
