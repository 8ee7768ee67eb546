// A snapshot enumerator: the Next/Skip/Reset/Clone protocol over a vector of
// items copied when the enumerator was made, so changes to the source never
// move it out of bounds. `Traits` names what Next hands out (`Out`) and says
// how an item is copied into it and how a copy is released.
#pragma once

#include <com/object.h>

#include <memory>
#include <vector>

namespace com {

template <class IEnum, class Item, class Traits>
class SnapshotEnumerator : public Object<IEnum> {
 public:
  using Items = std::vector<Item>;
  explicit SnapshotEnumerator(std::shared_ptr<const Items> items, size_t pos = 0)
      : items_(std::move(items)), pos_(pos) {}

  using Out = typename Traits::Out;

  HRESULT Next(ULONG celt, Out* out, ULONG* fetched) override {
    if (!out || (celt != 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < celt && pos_ < items_->size()) {
      HRESULT hr = Traits::Copy((*items_)[pos_], &out[n]);
      if (FAILED(hr)) {
        for (ULONG i = 0; i < n; ++i) Traits::Clear(&out[i]);
        if (fetched) *fetched = 0;
        return hr;
      }
      ++n;
      ++pos_;
    }
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    size_t left = items_->size() - pos_;
    if (celt > left) {
      pos_ = items_->size();
      return S_FALSE;
    }
    pos_ += celt;
    return S_OK;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnum** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto copy = Make<SnapshotEnumerator>(items_, pos_);
    if (!copy) return E_OUTOFMEMORY;
    *out = copy.Detach();
    return S_OK;
  }

 private:
  std::shared_ptr<const Items> items_;
  size_t pos_;
};

}  // namespace com
