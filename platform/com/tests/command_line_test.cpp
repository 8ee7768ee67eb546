// A program's command line: how arguments become one text, and where the
// registration switches are found in it.
#include <com/command_line.h>

#include <gtest/gtest.h>

#include <vector>

namespace com {
namespace {

TEST(CommandLineTest, SwitchesAreFoundAfterEitherMarkToTheEndOfTheLine) {
  const struct {
    const char* line;
    RegistrationSwitch found;
  } cases[] = {
      {"/opt/zn/bin/Program", RegistrationSwitch::kNone},
      {"/opt/zn/bin/Program -Embedding", RegistrationSwitch::kNone},
      {"/opt/zn/bin/Program -RegServer", RegistrationSwitch::kRegister},
      {"/opt/zn/bin/Program /regserver", RegistrationSwitch::kRegister},
      {"/opt/zn/bin/Program -UNREGSERVER", RegistrationSwitch::kUnregister},
      {"/opt/zn/bin/Program -Embedding /UnregServer", RegistrationSwitch::kUnregister},
      {"/opt/zn-1/bin/Program -RegServer", RegistrationSwitch::kRegister},  // a '-' in the path is passed over
      {"/opt/zn/bin/Program -RegServer now", RegistrationSwitch::kNone},    // followed by more text
      {"/opt/zn/bin/Program -RegServer ", RegistrationSwitch::kNone},       // even a blank
      {"/opt/zn/bin/Program \"-RegServer\"", RegistrationSwitch::kNone},
      {"/opt/zn/bin/Program -Foo", RegistrationSwitch::kNone},
      {"/opt/zn/bin/Program RegServer", RegistrationSwitch::kNone},
      {"", RegistrationSwitch::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(FindRegistrationSwitch(c.line), c.found) << c.line;
}

// Python's shlex does not split the Windows way, so the expectations are
// written out: the quoting that splits back into the same arguments.
TEST(CommandLineTest, ArgumentsWithBlanksOrQuotesAreQuotedSoTheySplitBack) {
  const struct {
    std::vector<const char*> arguments;
    const char* line;
  } cases[] = {
      {{"/bin/prog", "-a", "b"}, "/bin/prog -a b"},
      {{"/bin/prog", "/home/u/地図 a.llx"}, "/bin/prog \"/home/u/地図 a.llx\""},
      {{"/bin/prog", ""}, "/bin/prog \"\""},
      {{"/bin/prog", "say \"hi\""}, "/bin/prog \"say \\\"hi\\\"\""},
      {{"/bin/prog", "a b\\"}, "/bin/prog \"a b\\\\\""},
      {{"/bin/prog", "a\\b c"}, "/bin/prog \"a\\b c\""},
      {{"/bin/prog", "x\\\"y"}, "/bin/prog \"x\\\\\\\"y\""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinCommandLine(c.arguments), c.line) << c.line;
}

}  // namespace
}  // namespace com
