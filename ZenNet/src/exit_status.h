// The main program's exit statuses. Every failure has its own non-zero
// status; when several happen, the later step's status is the one reported.
#pragma once

namespace zennet {

enum ExitStatus : int {
  kExitSuccess = 0,             // also: handed over to the running instance, or no
                                // running window to hand over to
  kExitBrowserUnsupported = 1,  // the web engine is missing or too old
  kExitRegistrationFailed = 2,  // the registration (or its removal) failed
  kExitFrameFailed = 3,         // the frame object could not be created
  kExitHandOverFailed = 4,      // the running instance did not take the
                                // command line (refused, or no answer in time)
  kExitComFailed = 5,           // the component runtime could not start
};

}  // namespace zennet
