// The never-destroyed holder: built once from its arguments, never torn down.
#include <base/no_destructor.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>

namespace {

// Nothing is registered to run at exit, whatever the held object's destructor does.
static_assert(std::is_trivially_destructible_v<base::NoDestructor<std::map<int, std::string>>>);

struct Probe {
  Probe(int value, bool* destroyed) : value(value), destroyed(destroyed) {}
  ~Probe() { *destroyed = true; }
  int value;
  bool* destroyed;
};

TEST(NoDestructor, BuildsFromItsArgumentsAndNeverDestroys) {
  bool destroyed = false;
  {
    base::NoDestructor<Probe> probe(7, &destroyed);
    EXPECT_EQ(probe->value, 7);
    EXPECT_EQ(&*probe, probe.get());
  }
  EXPECT_FALSE(destroyed);
}

}  // namespace
