// Window classes: registered by name, found without regard to ASCII case or
// by atom.
#include <base/no_destructor.h>
#include <kernel/error.h>

#include "builtin_classes.h"
#include "window_impl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace user {
namespace {

// Only A to Z are folded, so BUTTON and Button are one key while letters beyond ASCII must match
// exactly.
std::u16string Folded(const char16_t* name) {
  std::u16string folded(name);
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return folded;
}

struct Classes {
  std::map<std::u16string, std::shared_ptr<WindowClass>> by_name;  // folded names
  ATOM next_atom = 0xC000;

  // The built-in classes go straight through Add, which neither checks nor locks: this may run
  // inside a first FindClass whose caller already holds tree_lock.
  Classes() {
    for (const WNDCLASSEXW& info : BuiltInClasses()) Add(info);
  }
  ATOM Add(const WNDCLASSEXW& info) {
    auto window_class = std::make_shared<WindowClass>();
    window_class->atom = next_atom++;
    window_class->name = info.lpszClassName;
    window_class->info = info;
    // The copied record still points at the caller's strings. The name is redirected to the
    // class's own copy and the menu name dropped, so the caller may free both.
    window_class->info.lpszClassName = window_class->name.c_str();
    window_class->info.lpszMenuName = nullptr;
    by_name[Folded(info.lpszClassName)] = window_class;
    return window_class->atom;
  }
};

Classes& TheClasses() {
  static base::NoDestructor<Classes> classes;
  return *classes;
}

// A small value in place of a pointer is an atom and must not be read as a string. Null passes
// this test too, so FindClass rules it out first.
bool IsAtom(const char16_t* name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

}  // namespace

std::shared_ptr<WindowClass> FindClass(const char16_t* name) {
  if (!name) return nullptr;
  Classes& classes = TheClasses();
  if (IsAtom(name)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    // The map is keyed by name, so an atom takes a walk through all classes.
    for (auto& [key, found] : classes.by_name)
      if (found->atom == atom) return found;
    return nullptr;
  }
  auto it = classes.by_name.find(Folded(name));
  return it == classes.by_name.end() ? nullptr : it->second;
}

}  // namespace user

using user::tree_lock;

ATOM RegisterClassExW(const WNDCLASSEXW* info) {
  // The name has to be a real string, and the atom test comes before its first character is read.
  if (!info || info->cbSize != sizeof(WNDCLASSEXW) || !info->lpfnWndProc || !info->lpszClassName ||
      reinterpret_cast<uintptr_t>(info->lpszClassName) <= 0xFFFF || !*info->lpszClassName || info->cbClsExtra < 0 ||
      info->cbWndExtra < 0) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return 0;
  }
  base::MutexLock guard(tree_lock);
  // Names differing only in ASCII case clash, and the built-in names are taken from the start.
  if (user::FindClass(info->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  return user::TheClasses().Add(*info);
}

BOOL UnregisterClassW(const char16_t* name, HINSTANCE) {
  base::MutexLock guard(tree_lock);
  auto found = user::FindClass(name);
  if (!found) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Windows refer to their class, so it stays registered while its count of them is above 0.
  if (found->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // Erased by the class's own name, as `name` may have been an atom. `found` keeps the class alive
  // meanwhile.
  user::TheClasses().by_name.erase(user::Folded(found->name.c_str()));
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, const char16_t* name, WNDCLASSEXW* info) {
  base::MutexLock guard(tree_lock);
  auto found = user::FindClass(name);
  if (!found || !info) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *info = found->info;
  return TRUE;
}

namespace {

// The class value at `index`; nothing for an index classes do not have.
std::optional<ULONG_PTR> ClassValue(const WNDCLASSEXW& info, int index) {
  switch (index) {
    case GCLP_HCURSOR: return info.hCursor;
    case GCLP_HBRBACKGROUND: return info.hbrBackground;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(info.lpfnWndProc);
    case GCL_STYLE: return info.style;
    default: return std::nullopt;
  }
}

void StoreClassValue(WNDCLASSEXW& info, int index, ULONG_PTR value) {
  switch (index) {
    case GCLP_HCURSOR: info.hCursor = static_cast<HCURSOR>(value); break;
    case GCLP_HBRBACKGROUND: info.hbrBackground = static_cast<HBRUSH>(value); break;
    case GCLP_WNDPROC: info.lpfnWndProc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: info.style = static_cast<UINT>(value); break;
  }
}

}  // namespace

ULONG_PTR GetClassLongPtrW(HWND handle, int index) {
  base::MutexLock guard(tree_lock);
  auto window = user::LookUp(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::optional<ULONG_PTR> value = ClassValue(window->window_class->info, index);
  // A stored value can itself be 0; only the last error tells that apart from a bad index.
  if (!value) SetLastError(ERROR_INVALID_INDEX);
  return value.value_or(0);
}

ULONG_PTR SetClassLongPtrW(HWND handle, int index, LONG_PTR value) {
  base::MutexLock guard(tree_lock);
  auto window = user::LookUp(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Read first both for the answer and to refuse an unknown index, which StoreClassValue would
  // silently ignore.
  const std::optional<ULONG_PTR> previous = ClassValue(window->window_class->info, index);
  if (!previous) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // The record belongs to the class, so the change shows through every window of it.
  StoreClassValue(window->window_class->info, index, static_cast<ULONG_PTR>(value));
  return *previous;
}

int GetClassNameW(HWND handle, char16_t* name, int count) {
  base::MutexLock guard(tree_lock);
  auto window = user::LookUp(handle);
  if (!window || !name || count <= 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string& class_name = window->window_class->name;
  // `count` includes the terminator: with 4, Button is cut to But and 3 is returned.
  const int copied = std::min(count - 1, static_cast<int>(class_name.size()));
  std::copy_n(class_name.begin(), copied, name);
  name[copied] = 0;
  return copied;
}

namespace user {

// The same prefix and procedure give the same class again. The returned pointer stays good,
// because set elements do not move and none is removed.
const char16_t* PrivateWindowClass(const char* prefix, WNDPROC procedure) {
  static base::NoDestructor<std::set<std::u16string>> registered;
  static base::Mutex lock;
  // Large enough for 40 characters of prefix, the colon, eight hex digits and the terminator.
  char text[64];
  std::snprintf(text, sizeof text, "%.40s:%8.8X", prefix,
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(procedure)));
  const std::u16string name(text, text + std::strlen(text));
  // Held through the registration, so another thread asking for the same name gets it only once
  // the class exists. RegisterClassExW takes tree_lock inside this lock.
  base::MutexLock guard(lock);
  auto [entry, added] = registered->insert(name);
  if (added) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.lpszClassName = entry->c_str();
    RegisterClassExW(&window_class);  // fails only when it exists already
  }
  return entry->c_str();
}

}  // namespace user
