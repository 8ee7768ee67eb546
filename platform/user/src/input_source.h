// Taking input from a queue, with the thread's keyboard hooks.
#pragma once

#include <user/message.h>

#include <functional>
#include <optional>

namespace user {

class ThreadQueue;

// The first input `accept` takes, after the keyboard hooks saw it (a key a
// hook drops is gone); removed when `remove`.
std::optional<MSG> TakeInputMessage(ThreadQueue& queue, const std::function<bool(const MSG&)>& accept, bool remove);

}  // namespace user
