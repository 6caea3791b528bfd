// The test programs' entry point under Wine: GoogleTest's, and the verdict also written to the
// file named by TAVREL_TEST_RESULT, since Wine does not always hand back the program's exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  if (const char* path = std::getenv("TAVREL_TEST_RESULT")) {
    if (std::FILE* file = std::fopen(path, "w")) {
      const testing::UnitTest& run = *testing::UnitTest::GetInstance();
      std::fprintf(file, "%s %d passed %d failed\n", failed == 0 ? "PASS" : "FAIL",
                   run.successful_test_count(), run.failed_test_count());
      std::fclose(file);
    }
  }
  return failed;
}
