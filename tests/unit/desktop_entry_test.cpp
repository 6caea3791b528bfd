/*
 * Checks how a program's path is turned into the quoted argument of a desktop entry's Exec key,
 * one test for each kind of awkward character. The argument is put in double quotes; a double
 * quote, dollar, backquote or backslash inside gets a backslash, and a percent sign is doubled so
 * that it is not read as a field code. Spaces, single quotes, control characters and UTF-8 pass
 * through as they are.
 */
#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tavrel {
namespace {

struct ExecCase {
  const char* what;
  std::string path;
  std::string exec;  // the Exec value, before the key-file writer escapes it as a whole
};

class DesktopEntryExec : public testing::TestWithParam<ExecCase> {};

TEST_P(DesktopEntryExec, QuotesTheProgramPathSoThatADesktopReadsItBackUnchanged) {
  const ExecCase& c = GetParam();
  EXPECT_EQ(DesktopExecArgument(c.path), c.exec);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopEntryExec,
    testing::Values(ExecCase{"plain", "/opt/tavrel/tavrel", R"("/opt/tavrel/tavrel")"},
                    ExecCase{"spaces", "/home/player/My Games/tavrel",
                             R"("/home/player/My Games/tavrel")"},
                    ExecCase{"double quote", "/tmp/a\"b", R"("/tmp/a\"b")"},
                    ExecCase{"single quote", "/tmp/it's", R"("/tmp/it's")"},
                    ExecCase{"dollar", "/tmp/$HOME/x", R"("/tmp/\$HOME/x")"},
                    ExecCase{"backquote", "/tmp/`id`", R"("/tmp/\`id\`")"},
                    ExecCase{"backslash", "/tmp/a\\b", R"("/tmp/a\\b")"},
                    ExecCase{"percent", "/tmp/100%/tavrel", R"("/tmp/100%%/tavrel")"},
                    ExecCase{"percent field code", "/tmp/%u", R"("/tmp/%%u")"},
                    ExecCase{"newline", "/tmp/a\nb", "\"/tmp/a\nb\""},
                    ExecCase{"tab and carriage return", "/tmp/a\tb\rc", "\"/tmp/a\tb\rc\""},
                    ExecCase{"UTF-8", "/home/玩家/游戏/tavrel", R"("/home/玩家/游戏/tavrel")"}),
    [](const testing::TestParamInfo<ExecCase>& info) {
      // Test names may hold only letters, digits and underscores, so "UTF-8" becomes "UTF_8". The
      // cast is needed because isalnum is undefined for negative char values.
      std::string name;
      for (const char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace tavrel
