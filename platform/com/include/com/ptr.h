// ComPtr<T>: holds one reference on an interface or object pointer.
#pragma once

#include <com/unknown.h>

#include <utility>

namespace com {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.Get())) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Releases the held pointer and gives the address to receive a new one.
  T** ReleaseAndGetAddressOf() {
    Reset();
    return &p_;
  }
  T** GetAddressOf() { return &p_; }
  void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Takes over a reference the caller owns.
  void Attach(T* p) {
    Reset();
    p_ = p;
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(p_, nullptr); }

  // Hands out a new reference.
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT CopyTo(Q** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p_) return E_POINTER;
    return p_->QueryInterface(Q::iid, reinterpret_cast<void**>(out));
  }
  HRESULT CopyTo(REFIID riid, void** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p_) return E_POINTER;
    return p_->QueryInterface(riid, out);
  }

  template <class Q>
  HRESULT As(ComPtr<Q>* out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(Q::iid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
  }
  template <class Q>
  ComPtr<Q> As() const {
    ComPtr<Q> q;
    if (p_) As(&q);
    return q;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Queries `unk` for Q; an empty pointer when it is null or lacks Q.
template <class Q, class T>
ComPtr<Q> QueryTo(T* unk) {
  ComPtr<Q> q;
  if (unk) unk->QueryInterface(Q::iid, reinterpret_cast<void**>(q.ReleaseAndGetAddressOf()));
  return q;
}

}  // namespace com
