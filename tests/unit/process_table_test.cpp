#include "platform/ProcessTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

struct StatCase {
  const char* line;
  std::optional<ProcessEntry> entry;
};

TEST(ProcessTable, ReadsTheIdTheNameAndTheParentOfAStatLine) {
  const std::vector<StatCase> cases = {
      {"4409 (WebKitWebProces) S 4382 4382 4380 0 -1 4194560 9517 0 0 0",
       ProcessEntry{4409, "WebKitWebProces", 4382}},
      // A name may hold spaces and ") ", which a split at spaces or at the first ")" gets wrong.
      {"77 (a) S 1 (b) R 12 77 77 0", ProcessEntry{77, "a) S 1 (b", 12}},
      {"5 () Z 1 0", ProcessEntry{5, "", 1}},
      {"", std::nullopt},
      {"4409 WebKitWebProces S 4382", std::nullopt},
      {"x (name) S 1 2", std::nullopt},
      {"3 (name) S", std::nullopt},
      {"3 (name) S -", std::nullopt},
      {"3 (name) SS 1 2", std::nullopt},
  };
  for (const StatCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<ProcessEntry> entry = ParseProcessStat(c.line);
    ASSERT_EQ(entry.has_value(), c.entry.has_value());
    if (entry) {
      EXPECT_EQ(entry->Pid, c.entry->Pid);
      EXPECT_EQ(entry->Name, c.entry->Name);
      EXPECT_EQ(entry->ParentPid, c.entry->ParentPid);
    }
  }
}

TEST(ProcessTable, OnlyAWebProcessThatIsTheProgramsOwnChildRunsUnconfined) {
  const long program = 100;
  // Linux keeps 15 bytes of a command's name, hence the clipped spellings.
  const ProcessEntry network{101, "WebKitNetworkPr", program};
  const ProcessEntry bubblewrap{102, "bwrap", program};
  // The links run 100, 102, 103, 104, so this web process is only a distant descendant of the
  // program; 105 below names 100 itself as its parent and is the one that counts.
  const ProcessEntry confined{104, "WebKitWebProces", 103};
  const ProcessEntry another_programs{201, "WebKitWebProces", 200};
  EXPECT_FALSE(HasUnconfinedWebProcess(
      {network, bubblewrap, {103, "bwrap", 102}, confined, another_programs}, program));
  EXPECT_TRUE(HasUnconfinedWebProcess({network, {105, "WebKitWebProces", program}}, program));
  EXPECT_FALSE(HasUnconfinedWebProcess({}, program));
}

// A process that ends while the table is read fails the read of its stat file. A folder in
// place of the file fails the read as well, on Linux at least, where opening it succeeds.
TEST(ProcessTable, AProcessWhoseStatCannotBeReadIsLeftOut) {
  const std::filesystem::path proc =
      std::filesystem::temp_directory_path() / "tavrel-process-table-test";
  std::filesystem::remove_all(proc);
  std::filesystem::create_directories(proc / "12");
  std::filesystem::create_directories(proc / "13" / "stat");
  std::filesystem::create_directories(proc / "self");
  std::ofstream{proc / "12" / "stat"} << "12 (WebKitWebProces) S 10 12 12 0\n";
  std::vector<ProcessEntry> table;
  EXPECT_NO_THROW(table = ReadProcessTable(proc));
  ASSERT_EQ(table.size(), 1U);
  EXPECT_EQ(table[0].Pid, 12);
  EXPECT_EQ(table[0].ParentPid, 10);
  std::filesystem::remove_all(proc);
}

}  // namespace
}  // namespace tavrel
