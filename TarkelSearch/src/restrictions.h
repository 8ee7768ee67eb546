// What a search page builds a search from: property restrictions (a field, a
// comparison and a value), around restrictions (a point and a radius), and
// restriction sets of restrictions. A restriction wrapping a set shares the
// set's member slots, so members registered later are seen through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarkel_search {

// The comparison texts pages write; only the sendable ones put a field into
// the query, and the comparison itself is never sent.
enum class Operator { NotEqual, Equal, Less, LessOrEqual, Greater, GreaterOrEqual, Match, Contain, Begin };
std::optional<Operator> OperatorOf(const std::string& text);
bool IsSent(Operator op);

enum class Kind { Set = 0, Property = 1, Around = 2 };
std::optional<Kind> KindOf(const std::string& text);

struct PropertyRecord {
  bool or_flag = false;
  std::string name;  // code page 932
  Operator op = Operator::Equal;
  std::string value;  // the value's text, code page 932
};

struct AroundRecord {
  bool or_flag = false;
  int32_t longitude = 0;  // 1/256 arc-seconds
  int32_t latitude = 0;
  uint32_t radius = 0;  // metres
};

struct Restriction;
using MemberSlots = std::vector<std::shared_ptr<const Restriction>>;

struct SetRecord {
  bool or_flag = false;
  std::shared_ptr<MemberSlots> slots;  // shared with every restriction wrapping the set
};

struct Restriction {
  Kind kind;
  std::variant<PropertyRecord, AroundRecord, SetRecord> record;
  bool or_flag() const;
};

// The largest set a page may create.
inline constexpr long kMaxSetMembers = 1024;

// True when registering `member` into the set with `slots` would make the
// set contain itself, directly or through nested sets.
bool WouldContain(const Restriction& member, const MemberSlots* slots);

// The property and around restrictions of a set as a disjunction of
// conjunctions: each inner list is one query. A member with its or flag set
// begins a new alternative; nested sets multiply out. nullopt when more than
// `limit` queries would result.
using Conjunction = std::vector<const Restriction*>;
std::optional<std::vector<Conjunction>> Alternatives(const SetRecord& set, size_t limit);

}  // namespace tarkel_search
