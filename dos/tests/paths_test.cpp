/*
 * Checks how a typed specification becomes a directory prefix and how word zero becomes the
 * program name, for drive and POSIX path syntax alike. Tables of input and expected text run
 * through templates that take the syntax as an argument, so both are tested on one host. The
 * current directory is handed in as text, and an empty optional plays a failed query, so no real
 * directory is consulted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dos/paths.h"
#include "host/names.h"

namespace {

// The program name test uses the same rows, with word zero in the first field and the expected
// name in the second.
struct Row {
  const char* specification;  // as typed
  const char* prefix;
};

// Qualifies an upper-cased specification against a stand-in current directory text.
template <PathSyntax S>
std::string prefix_of(const char* typed, std::optional<std::string> current) {
  std::string text = typed;
  // Only the typed part is upper-cased; the current directory goes in as given, so "data/r*.txt"
  // yields "/srv/work/sub/DATA/".
  host::ascii_upper_in_place(text);
  qualify_directory_from<S>(text, [&] { return current; });
  return text;
}

TEST(DosQualifyDirectory, DriveSyntaxGivesThePrefixesOfTheDriveTable) {
  // A leading separator keeps just the drive of the current directory, and a typed drive keeps
  // nothing of it. ".." stays in the text unresolved.
  const Row rows[] = {
      {"rep.txt", "E:\\WORK\\SUB\\"},
      {"r*.txt", "E:\\WORK\\SUB\\"},
      {"data\\r*.txt", "E:\\WORK\\SUB\\DATA\\"},
      {"..\\r*.txt", "E:\\WORK\\SUB\\..\\"},
      {"\\data\\r*.txt", "E:\\DATA\\"},
      {"d:r*.txt", "D:"},
      {"d:data\\r*.txt", "D:DATA\\"},
      {"d:\\data\\r*.txt", "D:\\DATA\\"},
      // '/' separates as it does for fensum's services.
      {"data/r*.txt", "E:\\WORK\\SUB\\DATA/"},
      {"/data/r*.txt", "E:/DATA/"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(prefix_of<DRIVE_SYNTAX>(row.specification, "E:\\WORK\\SUB"), row.prefix) << row.specification;
}

TEST(DosQualifyDirectory, DriveSyntaxAtTheRoot) {
  // The root's text already ends in a separator, and no second one may be added.
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("rep.txt", "E:\\"), "E:\\");
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("data\\r*.txt", "E:\\"), "E:\\DATA\\");
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("\\data\\r*.txt", "E:\\"), "E:\\DATA\\");
}

TEST(DosQualifyDirectory, HostSyntax) {
  const Row rows[] = {
      {"rep.txt", "/srv/work/sub/"},
      {"r*.txt", "/srv/work/sub/"},
      {"data/r*.txt", "/srv/work/sub/DATA/"},
      {"../r*.txt", "/srv/work/sub/../"},
      {"/data/r*.txt", "/DATA/"},
      {"d:r*.txt", "/srv/work/sub/"},  // colon and backslash are ordinary characters here
      {"a\\b/c", "/srv/work/sub/A\\B/"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(prefix_of<POSIX_SYNTAX>(row.specification, "/srv/work/sub"), row.prefix) << row.specification;
  // The root is a lone separator here, which must not be doubled either.
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("rep.txt", "/"), "/");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("data/r*.txt", "/"), "/DATA/");
}

TEST(DosQualifyDirectory, WithoutACurrentDirectoryTextTheDirectoryPartIsThePrefix) {
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("data\\r*.txt", std::nullopt), "DATA\\");
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("\\data\\r*.txt", std::nullopt), "\\DATA\\");
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("d:r*.txt", std::nullopt), "D:");
  // With neither a directory part nor a current directory, the prefix is empty.
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("rep.txt", std::nullopt), "");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("data/r*.txt", std::nullopt), "DATA/");
}

TEST(DosProgramName, FromWordZero) {
  // The name starts after the last separator and ends at the first dot behind it, so "A.B.C" gives
  // "A". A colon does not separate here: "E:" stays in front of the name.
  const Row drive_rows[] = {
      {"E:\\UTIL\\FENSUMD.EXE", "FENSUMD"},
      {"E:\\V1.5\\CRC.EXE", "CRC"},  // a dot in a directory does not end the name
      {"E:CRC.EXE", "E:CRC"},
      {"FENSUMD", "FENSUMD"},
      {"A.B.C", "A"},
      {"", ""},
  };
  for (const Row& row : drive_rows) EXPECT_EQ(program_name_in<DRIVE_SYNTAX>(row.specification), row.prefix);
  const Row host_rows[] = {
      {"./FENSUMD", "FENSUMD"},
      {"/USR/LOCAL/BIN/FENSUMD", "FENSUMD"},
      {"../V1.5/CRC.EXE", "CRC"},
      {"E:\\UTIL\\FENSUMD.EXE", "E:\\UTIL\\FENSUMD"},  // the backslash is an ordinary character here
  };
  for (const Row& row : host_rows) EXPECT_EQ(program_name_in<POSIX_SYNTAX>(row.specification), row.prefix);
}

}  // namespace
