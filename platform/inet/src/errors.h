// The fixed mapping from transport results to the client's failure codes.
#pragma once

#include <base/types.h>

#include <curl/curl.h>

namespace inet {

DWORD ErrorOf(CURLcode code);

}  // namespace inet
