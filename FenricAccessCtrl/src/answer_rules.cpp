/*
 * Reduces what two providers answered to one request to a single answer, without state or calls to
 * either of them. AsksVector looks at the local answer first and tells whether a second one is
 * worth getting; Combine then picks the rule for the request kind. Each rule switches on the
 * vector answer's type and falls through to LocalAlone when there is none.
 */
#include "answer_rules.h"

namespace fenric_access {
namespace {

using Type = Answer::Type;

constexpr LONG kNoData = -1;

Answer Result(LONG value, com::ComPtr<IUnknown> picture = nullptr) {
  return {Type::kResult, value, std::move(picture)};
}
Answer Error(LONG status) { return {Type::kError, status, nullptr}; }

bool IsResult(const Answer& answer, LONG value) { return answer.type == Type::kResult && answer.value == value; }

// The caller's answer from the local provider alone; a provider that did not
// answer at all leaves a unit without data and a mask or coverage unknown.
Answer LocalAlone(RequestKind kind, const Answer& local) {
  if (local.type != Type::kNone) return local;
  return kind == RequestKind::kUnit ? Result(kNoData) : Error(E_FAIL);
}

Answer CombineUnit(const Answer& local, const Answer& vector) {
  // A partial local picture is the one kept for the caller.
  const bool partial = IsResult(local, 0);
  switch (vector.type) {
    // A local 0 with a picture and a vector -1 give -1 with the local picture; a local -1 and a
    // vector -1 give -1 with none.
    case Type::kResult: return vector.value == kNoData ? Result(kNoData, partial ? local.picture : nullptr) : vector;
    case Type::kError: return partial ? local : vector;
    case Type::kNone: break;
  }
  return LocalAlone(RequestKind::kUnit, local);
}

Answer CombineScaleMask(const Answer& local, const Answer& vector) {
  // Local errors and silence count as an empty mask, so a vector error is then reported as such.
  // Local 0x0020 and vector 0x0300 give 0x0320.
  const LONG kept = local.type == Type::kResult ? local.value : 0;
  switch (vector.type) {
    case Type::kResult: return Result(vector.value | kept);
    case Type::kError: return kept != 0 ? Result(kept) : vector;
    case Type::kNone: break;
  }
  return LocalAlone(RequestKind::kScaleMask, local);
}

Answer CombineFindUnit(const Answer& local, const Answer& vector) {
  const bool partial = IsResult(local, 0);
  switch (vector.type) {
    case Type::kResult: return Result(vector.value == kNoData && partial ? 0 : vector.value);
    case Type::kError: return partial ? Result(0) : vector;
    case Type::kNone: break;
  }
  return LocalAlone(RequestKind::kFindUnit, local);
}

}  // namespace

bool AsksVector(RequestKind kind, const Answer& local) {
  // One missing scale bit is enough to ask: 0x1FFF asks, 0x3FFF does not.
  if (kind == RequestKind::kScaleMask)
    return local.type != Type::kResult || (local.value & kAllDisplayScales) != kAllDisplayScales;
  return !IsResult(local, 1);
}

Answer Combine(RequestKind kind, const Answer& local, const Answer& vector) {
  switch (kind) {
    case RequestKind::kUnit: return CombineUnit(local, vector);
    case RequestKind::kScaleMask: return CombineScaleMask(local, vector);
    case RequestKind::kFindUnit: return CombineFindUnit(local, vector);
  }
  // Reached only by a value outside the enumeration.
  return Error(E_FAIL);
}

}  // namespace fenric_access
