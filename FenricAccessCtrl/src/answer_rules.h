// How the map access object turns what its two providers answered into the
// one answer its caller gets. The local provider is always asked first; the
// vector provider second, only when network access is allowed and the local
// answer leaves something to ask for.
//
// Units: a complete local unit (find status 1) is final. Otherwise the vector
// provider's picture (status 0 or 1) wins; when it has no data for the unit
// (status -1) the local picture is passed on with status -1; when it fails,
// a partial local picture is passed on with status 0, and else its error.
// Scale masks: the union of the local and the server masks; a server failure
// leaves the local mask, when there is one. Find-unit: the better of the two
// find statuses, a local 0 surviving a server failure. A vector provider that
// does not answer (it refuses find-unit) leaves the local answer as it is,
// exactly as when network access is not allowed.
#pragma once

#include <com/ptr.h>
#include <com/unknown.h>

namespace fenric_access {

enum class RequestKind { kUnit, kScaleMask, kFindUnit };

// What one provider answered to one request, or what the caller is answered.
struct Answer {
  enum class Type { kNone, kResult, kError };
  Type type = Type::kNone;
  LONG value = 0;                 // find status, scale mask or error status
  com::ComPtr<IUnknown> picture;  // of a unit with find status 0 or 1
};

// All display scales, 1:781 to 1:6,400,000.
inline constexpr LONG kAllDisplayScales = 0x3FFF;

// Whether the vector provider is asked after the local provider answered
// `local` (network access allowed).
bool AsksVector(RequestKind kind, const Answer& local);

// The caller's answer; `vector` is kNone when the vector provider was not
// asked or did not answer. Never kNone.
Answer Combine(RequestKind kind, const Answer& local, const Answer& vector);

}  // namespace fenric_access
