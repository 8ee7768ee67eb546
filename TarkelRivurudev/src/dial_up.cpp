/*
 * Answers connection questions from the platform, or from a test's object while the atomic pointer
 * g_test_dial_up holds one.
 */
#include "dial_up.h"

#include <inet/connection_state.h>

#include <atomic>

namespace tarkel_rivurudev {
namespace {

class SystemDialUp : public DialUp {
 public:
  bool IsOnline() override { return inet::InternetGetConnectedState(nullptr, 0) != FALSE; }
  bool IsModemConnection() override {
    DWORD flags = 0;
    // The flags mean something only when the call reports a connection, so that is tested first.
    return inet::InternetGetConnectedState(&flags, 0) && (flags & inet::INTERNET_CONNECTION_MODEM);
  }
  bool Dial() override {
    return IsOnline() || inet::InternetAutodial(inet::INTERNET_AUTODIAL_FORCE_ONLINE, 0) != FALSE;
  }
  void HangUp() override {
    if (IsOnline()) inet::InternetAutodialHangup(0);
  }
};

std::atomic<DialUp*> g_test_dial_up{nullptr};

}  // namespace

DialUp& CurrentDialUp() {
  static SystemDialUp system;
  DialUp* test = g_test_dial_up.load();
  return test ? *test : system;
}

// Stores the bare pointer, so the object must outlive its use.
void SetDialUpForTesting(DialUp* dial_up) { g_test_dial_up = dial_up; }

}  // namespace tarkel_rivurudev
