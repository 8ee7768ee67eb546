/*
 * Maps the texts of comparisons and restriction kinds to enum values, and flattens a restriction
 * set into conjunctions, one per query. Alternatives reads the slots in order, recursing into
 * nested sets, and gathers the factors of the current "or" term; Multiply expands them when the
 * term closes. That recursion ends only if no set holds itself, so WouldContain has to be asked
 * before a member goes into a slot. The conjunctions hold raw pointers into the slots, so the
 * members must outlive them.
 */
#include "restrictions.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarkel_search {
namespace {

constexpr std::array<std::pair<const char*, Operator>, 9> kOperators{{
    {"!=", Operator::NotEqual},
    {"==", Operator::Equal},
    {"<", Operator::Less},
    {"<=", Operator::LessOrEqual},
    {">", Operator::Greater},
    {">=", Operator::GreaterOrEqual},
    {"MATCH", Operator::Match},
    {"CONTAIN", Operator::Contain},
    {"BEGIN", Operator::Begin},
}};

constexpr std::array<std::pair<const char*, Kind>, 3> kKinds{{
    {"RS", Kind::Set},
    {"PR", Kind::Property},
    {"AR", Kind::Around},
}};

template <typename Table>
auto Find(const Table& table, const std::string& text) -> std::optional<decltype(table[0].second)> {
  // The whole text is compared, case included, so "<" never matches "<=" whatever the table order,
  // and "match" is not found.
  for (const auto& [name, value] : table) {
    if (text == name) return value;
  }
  return std::nullopt;
}

// Every way of taking one alternative from each factor, as long as there are
// at most `limit`.
std::optional<std::vector<Conjunction>> Multiply(const std::vector<std::vector<Conjunction>>& factors, size_t limit) {
  // One empty conjunction is the neutral start: factors {A, B} and {C, D} grow it to 1, then 2,
  // then the 4 lists AC, AD, BC, BD. The limit is tested before each step is built.
  std::vector<Conjunction> product{Conjunction{}};
  for (const std::vector<Conjunction>& factor : factors) {
    if (factor.empty()) continue;
    if (product.size() * factor.size() > limit) return std::nullopt;
    std::vector<Conjunction> next;
    for (const Conjunction& left : product) {
      for (const Conjunction& right : factor) {
        Conjunction joined = left;
        joined.insert(joined.end(), right.begin(), right.end());
        next.push_back(std::move(joined));
      }
    }
    product = std::move(next);
  }
  return product;
}

}  // namespace

std::optional<Operator> OperatorOf(const std::string& text) { return Find(kOperators, text); }

bool IsSent(Operator op) {
  return op == Operator::Equal || op == Operator::Match || op == Operator::Contain || op == Operator::Begin;
}

std::optional<Kind> KindOf(const std::string& text) { return Find(kKinds, text); }

bool Restriction::or_flag() const {
  return std::visit([](const auto& r) { return r.or_flag; }, record);
}

bool WouldContain(const Restriction& member, const MemberSlots* slots) {
  if (member.kind != Kind::Set) return false;
  const SetRecord& set = std::get<SetRecord>(member.record);
  // Copies of a set record share one slot vector, so equal addresses mean the same set.
  if (set.slots.get() == slots) return true;
  return std::any_of(set.slots->begin(), set.slots->end(), [&](const std::shared_ptr<const Restriction>& inner) {
    return inner && WouldContain(*inner, slots);
  });
}

std::optional<std::vector<Conjunction>> Alternatives(const SetRecord& set, size_t limit) {
  std::vector<Conjunction> result;
  std::vector<std::vector<Conjunction>> term;  // the factors of the alternative being read
  const auto close_term = [&]() -> bool {
    if (term.empty()) return true;
    auto product = Multiply(term, limit);
    if (!product || result.size() + product->size() > limit) return false;
    result.insert(result.end(), product->begin(), product->end());
    term.clear();
    return true;
  };
  for (const std::shared_ptr<const Restriction>& member : *set.slots) {
    if (!member) continue;
    // Members A, B, then C with its or flag give the two queries AB and C. On the first member the
    // flag changes nothing, because the term is still empty.
    if (member->or_flag() && !close_term()) return std::nullopt;
    if (member->kind == Kind::Set) {
      auto inner = Alternatives(std::get<SetRecord>(member->record), limit);
      if (!inner) return std::nullopt;
      term.push_back(std::move(*inner));
    } else {
      term.push_back({Conjunction{member.get()}});
    }
  }
  if (!close_term()) return std::nullopt;
  if (result.empty()) result.emplace_back();  // an empty set is one empty query
  return result;
}

}  // namespace tarkel_search
