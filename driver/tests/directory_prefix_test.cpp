/*
 * Checks how qualify_directory_with turns a pattern into its directory prefix under both path
 * syntaxes. Every test goes through prefix_of, which upper-cases the pattern and answers for the
 * drive and directory with fixed callbacks, so the results do not depend on where the tests run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/directory_prefix.h"
#include "text/names.h"

namespace {

struct Row {
  const char* pattern;  // as typed
  const char* prefix;
};

// Qualifies an upper-cased pattern against a stand-in current drive and directory.
template <PathSyntax S>
std::string prefix_of(const char* typed, std::optional<std::string> current_dir, int* asked = nullptr) {
  std::string text = typed;
  ascii_upper_in_place(text);
  // Drive 5 is E:, counting A: as 1. Only the pattern was upper-cased, so the directory keeps the
  // case it is given in.
  qualify_directory_with<S>(
      text, [] { return 5; },
      [&] {
        if (asked != nullptr) ++*asked;
        return current_dir;
      });
  return text;
}

TEST(QualifyDirectory, PosixSyntax) {
  const Row rows[] = {
      {"rep.txt", "/srv/work/sub/"},      {"data/r*.txt", "/srv/work/sub/DATA/"},
      {"../r*.txt", "/srv/work/sub/../"}, {"/data/r*.txt", "/DATA/"},
      {"./x", "/srv/work/sub/./"},        {"d:r*.txt", "/srv/work/sub/"},  // a colon is an ordinary character
      {"a\\b", "/srv/work/sub/"},                                          // and so is the backslash
      {"a:b/c\\d", "/srv/work/sub/A:B/"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(prefix_of<POSIX_SYNTAX>(row.pattern, "srv/work/sub"), row.prefix) << row.pattern;
  // An empty directory is the root and gives one separator, not two; std::nullopt below means that
  // no directory is known.
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("rep.txt", ""), "/");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("data/r*.txt", ""), "/DATA/");
}

TEST(QualifyDirectory, WithoutACurrentDirectoryTheDirectoryPartStaysRelative) {
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("data/r*.txt", std::nullopt), "DATA/");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("rep.txt", std::nullopt), "");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("/data/r*.txt", std::nullopt), "/DATA/");
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("data\\r*.txt", std::nullopt), "DATA\\");
  // A rooted pattern lacks only its drive, which the first callback still supplies.
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("\\data\\r*.txt", std::nullopt), "E:\\DATA\\");
}

TEST(QualifyDirectory, AsksForTheCurrentDirectoryOnlyWhenItIsNeeded) {
  // The count runs on across the calls: rooted and drive-qualified patterns leave it at 0, then
  // the relative one must ask exactly once.
  int asked = 0;
  prefix_of<POSIX_SYNTAX>("/data/r*.txt", "srv", &asked);
  prefix_of<DRIVE_SYNTAX>("d:r*.txt", "WORK", &asked);
  prefix_of<DRIVE_SYNTAX>("\\r*.txt", "WORK", &asked);
  EXPECT_EQ(asked, 0);
  prefix_of<POSIX_SYNTAX>("r*.txt", "srv", &asked);
  EXPECT_EQ(asked, 1);
}

}  // namespace
