// Keyboard input, key state, thread keyboard hooks and TranslateMessage.
#include <base/handle_table.h>
#include <base/no_destructor.h>
#include <kernel/error.h>
#include <kernel/thread.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/window.h>

#include "input_source.h"
#include "keys.h"
#include "thread_queue.h"
#include "window_impl.h"

#include <map>
#include <vector>

namespace user {
namespace {

struct Hook {
  HOOKPROC procedure;
  DWORD thread;
};

struct Hooks {
  base::Mutex lock;
  base::HandleTable<Hook, HHOOK> table;
  std::map<DWORD, std::vector<HHOOK>> by_thread GUARDED_BY(lock);  // the newest first
};

Hooks& TheHooks() {
  static base::NoDestructor<Hooks> hooks;
  return *hooks;
}

std::vector<HHOOK> HooksOf(DWORD thread) {
  Hooks& hooks = TheHooks();
  base::MutexLock guard(hooks.lock);
  auto it = hooks.by_thread.find(thread);
  return it == hooks.by_thread.end() ? std::vector<HHOOK>{} : it->second;
}

// Runs the hook chain from `first` on; true when a hook dropped the key.
LRESULT RunHooks(const std::vector<HHOOK>& chain, size_t first, int code, WPARAM wparam, LPARAM lparam) {
  for (size_t i = first; i < chain.size(); ++i)
    if (auto hook = TheHooks().table.Find(chain[i])) return hook->procedure(code, wparam, lparam);
  return 0;
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// Keys go to the window that has the focus when they are taken, not when they
// were typed, so a key that moves the focus (Tab in a dialog) sends the keys
// typed after it to the new focus. A focus on another thread's window leaves
// the key where it was queued.
MSG AddressedKey(const ThreadQueue& queue, MSG m) {
  if (!IsKeyMessage(m.message)) return m;
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (target && GetWindowThreadProcessId(target, nullptr) == queue.thread) m.hwnd = target;
  return m;
}

}  // namespace

std::optional<MSG> TakeInputMessage(ThreadQueue& queue, const std::function<bool(const MSG&)>& accept, bool remove) {
  // Mouse input next in line finds its window now, so that what the input
  // before it did (taking or releasing the capture) counts.
  while (std::optional<InputMessage> first = queue.TakeUnaddressedFirst()) {
    if (std::optional<MSG> addressed = AddressMouse(first->message)) {
      first->message = *addressed;
      first->unaddressed = false;
      queue.PutInputFirst(std::move(*first));
      break;
    }
  }
  for (;;) {
    std::optional<InputMessage> input =
        queue.PeekInput([&](const MSG& queued) { return accept(AddressedKey(queue, queued)); });
    if (!input) return std::nullopt;
    const MSG m = AddressedKey(queue, input->message);
    if (IsKeyMessage(m.message)) {
      const std::vector<HHOOK> chain = HooksOf(queue.thread);
      if (RunHooks(chain, 0, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam)) {
        queue.RemoveInput(input->serial);  // dropped by a hook
        continue;
      }
      if (remove) queue.SetLastKey(m.wParam, input->text);
    }
    if (remove) queue.RemoveInput(input->serial);
    return m;
  }
}

void InjectKey(UINT virtual_key, bool down, std::u16string_view text, Modifiers modifiers) {
  const UINT key = virtual_key & 0xFF;
  bool was_down;
  {
    base::MutexLock guard(input_lock);
    SetModifierKeys(Input(), modifiers);
    was_down = Input().down[key];
    Input().down[key] = down;
  }
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target || !IsWindowEnabled(target) || !IsWindowEnabled(GetAncestor(target, GA_ROOT))) return;
  const bool system = (modifiers.alt && !modifiers.control) || key == VK_F10 || key == VK_MENU;
  MSG m{};
  m.hwnd = target;
  m.message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  m.wParam = key;
  m.lParam =
      1 | (modifiers.alt ? LPARAM{1} << 29 : 0) | (was_down ? LPARAM{1} << 30 : 0) | (down ? 0 : LPARAM{1} << 31);
  m.time = static_cast<DWORD>(Now());
  GetCursorPos(&m.pt);
  if (auto window = LookUpLocked(target)) window->queue->PostInput(InputMessage{m, std::u16string(text), 0});
}

}  // namespace user

SHORT GetKeyState(int key) {
  base::MutexLock guard(user::input_lock);
  return user::Input().down[static_cast<size_t>(key) & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }

HHOOK SetWindowsHookExW(int kind, HOOKPROC procedure, HINSTANCE, DWORD thread) {
  if (kind != WH_KEYBOARD || !procedure || !thread || !user::QueueOfThread(thread)) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return 0;
  }
  user::Hooks& hooks = user::TheHooks();
  const HHOOK hook = hooks.table.Add(user::Hook{procedure, thread});
  base::MutexLock guard(hooks.lock);
  auto& chain = hooks.by_thread[thread];
  chain.insert(chain.begin(), hook);
  return hook;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  user::Hooks& hooks = user::TheHooks();
  auto removed = hooks.table.Remove(hook);
  if (!removed) return FALSE;
  base::MutexLock guard(hooks.lock);
  std::erase(hooks.by_thread[removed->thread], hook);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
  const std::vector<HHOOK> chain = user::HooksOf(GetCurrentThreadId());
  auto it = std::find(chain.begin(), chain.end(), hook);
  if (it == chain.end()) return 0;
  return user::RunHooks(chain, static_cast<size_t>(it - chain.begin()) + 1, code, wparam, lparam);
}

BOOL TranslateMessage(const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  const std::optional<std::u16string> text = user::CurrentQueue()->TextOfLastKey(message->wParam);
  const UINT char_message = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  if (text)
    for (char16_t c : *text) PostMessageW(message->hwnd, char_message, c, message->lParam);
  return TRUE;
}
