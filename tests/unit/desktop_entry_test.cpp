#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tavrel {
namespace {

std::string EntryWithExec(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=tavrel\nExec=" + exec +
         "\nComment=/home/player/Desktop\n";
}

struct ExecCase {
  const char* what;
  std::string path;
  std::string exec;  // the Exec value as it stands in the file
};

class DesktopEntryExec : public testing::TestWithParam<ExecCase> {};

TEST_P(DesktopEntryExec, QuotesTheProgramPathSoThatADesktopReadsItBackUnchanged) {
  const ExecCase& c = GetParam();
  const TShortcut shortcut{"tavrel", c.path, "/home/player/Desktop"};
  EXPECT_EQ(FormatDesktopEntry(shortcut), EntryWithExec(c.exec));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopEntryExec,
    testing::Values(ExecCase{"plain", "/opt/tavrel/tavrel", R"("/opt/tavrel/tavrel")"},
                    ExecCase{"spaces", "/home/player/My Games/tavrel",
                             R"("/home/player/My Games/tavrel")"},
                    ExecCase{"double quote", "/tmp/a\"b", R"("/tmp/a\\"b")"},
                    ExecCase{"single quote", "/tmp/it's", R"("/tmp/it's")"},
                    ExecCase{"dollar", "/tmp/$HOME/x", R"("/tmp/\\$HOME/x")"},
                    ExecCase{"backquote", "/tmp/`id`", R"("/tmp/\\`id\\`")"},
                    ExecCase{"backslash", "/tmp/a\\b", R"("/tmp/a\\\\b")"},
                    ExecCase{"percent", "/tmp/100%/tavrel", R"("/tmp/100%%/tavrel")"},
                    ExecCase{"percent field code", "/tmp/%u", R"("/tmp/%%u")"},
                    ExecCase{"newline", "/tmp/a\nb", R"("/tmp/a\nb")"},
                    ExecCase{"tab and carriage return", "/tmp/a\tb\rc", R"("/tmp/a\tb\rc")"},
                    ExecCase{"UTF-8", "/home/玩家/游戏/tavrel", R"("/home/玩家/游戏/tavrel")"}),
    [](const testing::TestParamInfo<ExecCase>& info) {
      std::string name;
      for (const char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(DesktopEntry, EscapesNameAndCommentAtValueLevelOnly) {
  const TShortcut shortcut{"Tav\\rel\n\"x\" 100% $y", "/opt/t", "line1\nline2\tx\r\\"};
  EXPECT_EQ(FormatDesktopEntry(shortcut),
            "[Desktop Entry]\nType=Application\nName=Tav\\\\rel\\n\"x\" 100% $y\n"
            "Exec=\"/opt/t\"\nComment=line1\\nline2\\tx\\r\\\\\n");
}

TEST(DesktopEntry, KeepsALeadingSpaceOfNameAndComment) {
  EXPECT_EQ(FormatDesktopEntry(TShortcut{" tavrel", "/opt/t", "  /home/player/Desktop "}),
            "[Desktop Entry]\nType=Application\nName=\\stavrel\nExec=\"/opt/t\"\n"
            "Comment=\\s /home/player/Desktop \n");
}

TEST(DesktopEntry, EmptyNameAndCommentStillGiveEveryKey) {
  EXPECT_EQ(FormatDesktopEntry(TShortcut{"", "/opt/t", ""}),
            "[Desktop Entry]\nType=Application\nName=\nExec=\"/opt/t\"\nComment=\n");
}

}  // namespace
}  // namespace tavrel
