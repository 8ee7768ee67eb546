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

// The mouse message a queued one (a client message at the screen point
// `pt`, with the key flags it was made with) becomes now: for the window
// with the capture, else for the one the point hits (hit testing, the
// cursor and mouse activation asked on the way); none when no window takes
// it.
std::optional<MSG> AddressMouse(const MSG& queued);

}  // namespace user
