/*
 * Turns signals into a posted WM_CLOSE through a detached thread that then waits for the next one.
 */
#include "termination.h"

#include "program.h"

#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>

#include <pthread.h>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace zennet {

void HandleTerminationRequests() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // sigwait needs both blocked, or their default action ends the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) != 0) continue;
      const HWND window = FindWindowW(kMainWindowClass, nullptr);
      // The shell's convention: SIGTERM, 15, gives status 143.
      if (!window) std::_Exit(128 + signal);
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  }).detach();
}

}  // namespace zennet
