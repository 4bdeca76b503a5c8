#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/dos_paths.h"
#include "text/names.h"

namespace {

struct Row {
  const char* pattern;  // as typed
  const char* prefix;
};

// Qualifies an upper-cased pattern against a stand-in current directory text.
template <PathSyntax S>
std::string prefix_of(const char* typed, std::optional<std::string> current) {
  std::string text = typed;
  ascii_upper_in_place(text);
  qualify_directory_from<S>(text, [&] { return current; });
  return text;
}

// fensum's prefix from the current drive (E:) and its directory.
std::string fensum_prefix_of(const char* typed, const std::string& current_dir) {
  std::string text = typed;
  ascii_upper_in_place(text);
  qualify_directory_with<DRIVE_SYNTAX>(
      text, [] { return 5; }, [&]() -> std::optional<std::string> { return current_dir; });
  return text;
}

// The rows of both programs' prefixes in the drive syntax: fensum asks for the drive and its
// directory, fensumd for one current directory text.
TEST(DosQualifyDirectory, DriveSyntaxForBothPrograms) {
  const struct {
    const char* pattern;       // as typed
    const char* current_dir;   // fensum's, without drive and leading separator
    const char* current_text;  // fensumd's
    const char* fensum;
    const char* fensumd;
  } rows[] = {
      {"rep.txt", "WORK\\SUB", "E:\\WORK\\SUB", "E:\\WORK\\SUB\\", "E:\\WORK\\SUB\\"},
      {"r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "E:\\WORK\\SUB\\", "E:\\WORK\\SUB\\"},
      {"data\\r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "E:\\WORK\\SUB\\DATA\\", "E:\\WORK\\SUB\\DATA\\"},
      {"..\\r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "E:\\WORK\\SUB\\..\\", "E:\\WORK\\SUB\\..\\"},
      {"\\data\\r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "E:\\DATA\\", "E:\\DATA\\"},
      {"d:r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "D:", "D:"},
      {"d:data\\r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "D:DATA\\", "D:DATA\\"},
      {"d:\\data\\r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "D:\\DATA\\", "D:\\DATA\\"},
      {"", "WORK\\SUB", "E:\\WORK\\SUB", "E:\\WORK\\SUB\\", "E:\\WORK\\SUB\\"},
      // The services take '/' as a separator too, so the prefix must end where the search looks.
      {"data/r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "E:\\WORK\\SUB\\DATA/", "E:\\WORK\\SUB\\DATA/"},
      {"/data/r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "E:/DATA/", "E:/DATA/"},
      {"d:data/r*.txt", "WORK\\SUB", "E:\\WORK\\SUB", "D:DATA/", "D:DATA/"},
      // At the root of E:.
      {"rep.txt", "", "E:\\", "E:\\", "E:\\"},
      {"data\\r*.txt", "", "E:\\", "E:\\DATA\\", "E:\\DATA\\"},
      {"\\data\\r*.txt", "", "E:\\", "E:\\DATA\\", "E:\\DATA\\"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(fensum_prefix_of(row.pattern, row.current_dir), row.fensum) << row.pattern;
    EXPECT_EQ(prefix_of<DRIVE_SYNTAX>(row.pattern, row.current_text), row.fensumd) << row.pattern;
  }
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
    EXPECT_EQ(prefix_of<POSIX_SYNTAX>(row.pattern, "/srv/work/sub"), row.prefix) << row.pattern;
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("rep.txt", "/"), "/");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("data/r*.txt", "/"), "/DATA/");
}

TEST(DosQualifyDirectory, WithoutACurrentDirectoryTextTheDirectoryPartIsThePrefix) {
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("data\\r*.txt", std::nullopt), "DATA\\");
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("\\data\\r*.txt", std::nullopt), "\\DATA\\");
  EXPECT_EQ(prefix_of<DRIVE_SYNTAX>("d:r*.txt", std::nullopt), "D:");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("rep.txt", std::nullopt), "");
  EXPECT_EQ(prefix_of<POSIX_SYNTAX>("data/r*.txt", std::nullopt), "DATA/");
}

TEST(DosProgramName, FromWordZero) {
  const Row drive_rows[] = {
      {"E:\\UTIL\\FENSUMD.EXE", "FENSUMD"},
      {"E:\\V1.5\\CRC.EXE", "CRC"},  // a dot in a directory does not end the name
      {"E:CRC.EXE", "E:CRC"},
      {"FENSUMD", "FENSUMD"},
      {"A.B.C", "A"},
      {"", ""},
  };
  for (const Row& row : drive_rows) EXPECT_EQ(program_name_in<DRIVE_SYNTAX>(row.pattern), row.prefix);
  const Row host_rows[] = {
      {"./FENSUMD", "FENSUMD"},
      {"/USR/LOCAL/BIN/FENSUMD", "FENSUMD"},
      {"../V1.5/CRC.EXE", "CRC"},
      {"E:\\UTIL\\FENSUMD.EXE", "E:\\UTIL\\FENSUMD"},  // the backslash is an ordinary character here
  };
  for (const Row& row : host_rows) EXPECT_EQ(program_name_in<POSIX_SYNTAX>(row.pattern), row.prefix);
}

}  // namespace
