// The computer's connection, as the login component asks about it: whether
// it is online, whether that is a modem connection, dialling one up and
// hanging it up. The system's answers come from the platform's connection
// state (which knows no modem and no dialler); tests put their own in place.
#pragma once

namespace tarkel_rivurudev {

class DialUp {
 public:
  virtual ~DialUp() = default;
  virtual bool IsOnline() = 0;
  virtual bool IsModemConnection() = 0;
  // Online at once when already online; otherwise the dialler's result.
  virtual bool Dial() = 0;
  // Ends a dialled connection when there is a connection; the result is not used.
  virtual void HangUp() = 0;
};

// The one in use: the system's unless a test set another. Called from the
// main thread and the worker threads.
DialUp& CurrentDialUp();
// Null puts the system's back.
void SetDialUpForTesting(DialUp* dial_up);

}  // namespace tarkel_rivurudev
