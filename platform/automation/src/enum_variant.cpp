/*
 * Serves a fixed list of VARIANTs through IEnumVARIANT. The list moves into one Snapshot, which an
 * enumerator and its clones share and which clears the items when its last holder goes; Next hands
 * out copies. Each enumerator guards its own position with its own mutex, so clones advance
 * independently.
 */
#include <automation/enum_variant.h>
#include <automation/variant.h>
#include <base/mutex.h>
#include <com/object.h>

#include <memory>

namespace automation {
namespace {

// The items every clone of an enumerator shares.
class Snapshot {
 public:
  explicit Snapshot(std::vector<VARIANT> items) : items_(std::move(items)) {}
  ~Snapshot() {
    for (auto& v : items_) VariantClear(&v);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  const std::vector<VARIANT>& items() const { return items_; }

 private:
  std::vector<VARIANT> items_;
};

class VariantEnumerator : public com::Object<IEnumVARIANT> {
 public:
  VariantEnumerator(std::shared_ptr<const Snapshot> items, size_t position)
      : items_(std::move(items)), position_(position) {}

  HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
    // Without pCeltFetched a caller asking for several items could not tell how many slots were
    // filled.
    if (!rgVar || (celt != 1 && !pCeltFetched)) return E_POINTER;
    if (pCeltFetched) *pCeltFetched = 0;
    base::MutexLock lock(mutex_);
    const auto& items = items_->items();
    ULONG fetched = 0;
    for (; fetched < celt && position_ + fetched < items.size(); ++fetched) {
      VARIANT* out = &rgVar[fetched];
      VariantInit(out);
      HRESULT hr = VariantCopy(out, &items[position_ + fetched]);
      if (FAILED(hr)) {
        // Frees the copies already made; position_ has not moved yet, so a later call starts at
        // the same item.
        for (ULONG i = 0; i < fetched; ++i) VariantClear(&rgVar[i]);
        return hr;
      }
    }
    position_ += fetched;
    if (pCeltFetched) *pCeltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG celt) override {
    base::MutexLock lock(mutex_);
    // Cannot wrap, because position_ never passes the item count. With 5 items at position 3,
    // Skip(4) moves 2 and returns S_FALSE.
    const size_t remaining = items_->items().size() - position_;
    const size_t step = celt < remaining ? celt : remaining;
    position_ += step;
    return step == celt ? S_OK : S_FALSE;
  }

  HRESULT Reset() override {
    base::MutexLock lock(mutex_);
    position_ = 0;
    return S_OK;
  }

  HRESULT Clone(IEnumVARIANT** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    // Held so that the clone starts from a position no concurrent Next or Skip is changing.
    base::MutexLock lock(mutex_);
    return com::MakeAndQuery<VariantEnumerator>(IEnumVARIANT::iid, reinterpret_cast<void**>(ppEnum), items_, position_);
  }

 private:
  base::Mutex mutex_;
  std::shared_ptr<const Snapshot> items_;  // never changes
  size_t position_ GUARDED_BY(mutex_);
};

}  // namespace

com::ComPtr<IEnumVARIANT> MakeVariantEnumerator(std::vector<VARIANT> items) {
  try {
    auto snapshot = std::make_shared<const Snapshot>(std::move(items));
    return com::Make<VariantEnumerator>(std::move(snapshot), size_t{0});
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes a null pointer, which callers must check for.
    return nullptr;
  }
}

}  // namespace automation
