// The vector map object's way to the shared loader: the loader's request
// interface registered in the process-wide interface table, so that every
// thread that makes a request can take it out again. Failures of the table
// are shown in an error box through a hook that tests replace.
#pragma once

#include <FenricVectorCtrl/FenricVectorCtrl.h>
#include <base/mutex.h>
#include <com/git.h>
#include <com/ptr.h>

#include <string_view>

namespace fenric_vector {

// Shows an error text (no caption, OK and Cancel, the answer ignored). The
// default writes it to standard error until the window layer has message
// boxes; it is called from whatever thread failed.
using ErrorBoxHook = void (*)(std::u16string_view text);
// Replaces the hook; null restores the default. Returns the previous hook.
ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook);
void ShowErrorBox(std::u16string_view text);

// Safe to use from any thread: a new registration may replace the loader
// while other threads take it out for their requests.
class LoaderLink {
 public:
  LoaderLink() = default;
  ~LoaderLink() { Revoke(); }
  LoaderLink(const LoaderLink&) = delete;
  LoaderLink& operator=(const LoaderLink&) = delete;

  // Registers `loader` in the interface table, replacing any earlier one.
  void Register(INetAccessCtrl* loader);
  // Revokes the registration and lets the table go.
  void Revoke();
  // The registered loader for the calling thread; null without one.
  com::ComPtr<INetAccessCtrl> Get() const;

 private:
  void RevokeLocked() REQUIRES(lock_);

  mutable base::Mutex lock_;
  com::ComPtr<IGlobalInterfaceTable> table_ GUARDED_BY(lock_);
  DWORD cookie_ GUARDED_BY(lock_) = 0;
};

}  // namespace fenric_vector
