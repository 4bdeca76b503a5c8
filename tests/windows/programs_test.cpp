// Both programs end to end on Windows (run under Wine here): drive letters, backslashes, share
// modes, attributes, CRLF line ends and names beyond the ANSI code page, on test drives D: and E:.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/windows/drive.h"
#include "text/names.h"

namespace {

struct Program {
  const char* name;
  std::wstring (*path)();
  std::wstring word0;  // the command line's first word: the banner shows what it makes of it
  std::string banner;
  bool dos;
};

const Program FENSUM{"fensum", fensum_program, L"fensum",
                     "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\n", false};
const Program FENSUMD{"fensumd", fensumd_program, L"E:\\UTIL\\FENSUMD.EXE",
                      "\nFENSUMD - Cyclic Redundancy Checker     Version 1.0,rvk   1/25/91\n", true};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

std::string header(const Program& program, const std::vector<std::string>& shown_patterns) {
  std::string text = program.banner + "Command line entered:\n";
  for (const std::string& pattern : shown_patterns) text += pattern + "  ";
  return text + "\n\n";
}

std::string cant_open(const Program& program, const std::string& path, int dos_error) {
  std::string line = program.dos ? std::string("\n").append(std::to_string(dos_error)).append(" ") : "\n";
  return line.append("Can't open the file... ").append(path).append("\n\n");
}

// The name a program shows for a file: its own, or for fensumd the 8.3 name Windows keeps for it.
// That name is asked of the system, not spelt here: Wine makes 8.3 names of its own form (MYLO~KAE.MAR
// where Windows makes MYLONG~1.MAR), and a Windows volume may make none.
std::string shown_name(const Program& program, const std::wstring& path) {
  const std::string name = utf8(path.substr(path.find_last_of(L'\\') + 1));
  if (!program.dos) return name;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return "";
  FindClose(search);
  if (data.cAlternateFileName[0] != L'\0') return utf8(data.cAlternateFileName);
  std::string upper = name;
  ascii_upper_in_place(upper);
  return upper;
}

class Programs : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    e_ = prepare_test_drive(L'E');
    d_ = prepare_test_drive(L'D');
    if (e_.empty() || d_.empty()) GTEST_SKIP() << "D: and E: are not test drives (see cmake/wine-run.sh)";
  }

  // Runs the program on command-line words (as typed, after word 0) with E:\WORK\SUB current and
  // D:\DDIR the current directory of D.
  Ran run(const std::wstring& words, const std::wstring& directory = L"E:\\WORK\\SUB",
          const std::wstring& output_file = L"") {
    make_directory(L"E:\\WORK\\SUB");
    make_directory(L"D:\\DDIR");
    const std::wstring line = L"\"" + GetParam().word0 + L"\"" + (words.empty() ? L"" : L" " + words);
    return run_program(GetParam().path(), line, directory, L"=D:=D:\\DDIR", output_file);
  }

  std::wstring e_, d_;
};

TEST_P(Programs, UsageWithoutPatterns) {
  const Ran ran = run(L"");
  const std::string name = GetParam().dos ? "FENSUMD" : "FENSUM";
  EXPECT_EQ(ran.output,
            crlf(GetParam().banner + "Displays 16-bit and 32-bit CRC's for the file(s) specified." +
                 "\nSyntax:  " + name + " filename [filename...]" + "\nFilename(s) can contain wildcards * and ?\n"));
  EXPECT_EQ(ran.status, 1u);
}

// Every row of both directory-prefix tables with E: current at WORK\SUB and D:'s current directory
// DDIR, the root cases, and '/' as a separator. Each REP.TXT holds its own path, so that the CRCs
// show which one was read.
TEST_P(Programs, DirectoryPrefixOfEveryRow) {
  const char* files[] = {"E:\\REP.TXT",
                         "E:\\DATA\\REP.TXT",
                         "E:\\WORK\\REP.TXT",
                         "E:\\WORK\\SUB\\REP.TXT",
                         "E:\\WORK\\SUB\\DATA\\REP.TXT",
                         "D:\\DATA\\REP.TXT",
                         "D:\\DDIR\\REP.TXT",
                         "D:\\DDIR\\DATA\\REP.TXT"};
  for (const char* file : files) write_file(wide(file), file);

  struct Row {
    const char* typed;
    const char* shown;
    const char* path;
    const char* holds;  // the file the path leads to
    const char* current = "E:\\WORK\\SUB";
  };
  const Row rows[] = {
      {"rep.txt", "REP.TXT", "E:\\WORK\\SUB\\REP.TXT", "E:\\WORK\\SUB\\REP.TXT"},
      {"r*.txt", "R*.TXT", "E:\\WORK\\SUB\\REP.TXT", "E:\\WORK\\SUB\\REP.TXT"},
      {"data\\r*.txt", "DATA\\R*.TXT", "E:\\WORK\\SUB\\DATA\\REP.TXT", "E:\\WORK\\SUB\\DATA\\REP.TXT"},
      {"..\\r*.txt", "..\\R*.TXT", "E:\\WORK\\SUB\\..\\REP.TXT", "E:\\WORK\\REP.TXT"},
      {"\\data\\r*.txt", "\\DATA\\R*.TXT", "E:\\DATA\\REP.TXT", "E:\\DATA\\REP.TXT"},
      {"d:r*.txt", "D:R*.TXT", "D:REP.TXT", "D:\\DDIR\\REP.TXT"},
      {"d:data\\r*.txt", "D:DATA\\R*.TXT", "D:DATA\\REP.TXT", "D:\\DDIR\\DATA\\REP.TXT"},
      {"d:\\data\\r*.txt", "D:\\DATA\\R*.TXT", "D:\\DATA\\REP.TXT", "D:\\DATA\\REP.TXT"},
      {"rep.txt", "REP.TXT", "E:\\REP.TXT", "E:\\REP.TXT", "E:\\"},
      {"data\\r*.txt", "DATA\\R*.TXT", "E:\\DATA\\REP.TXT", "E:\\DATA\\REP.TXT", "E:\\"},
      {"data/r*.txt", "DATA/R*.TXT", "E:\\WORK\\SUB\\DATA/REP.TXT", "E:\\WORK\\SUB\\DATA\\REP.TXT"},
      {"/data/r*.txt", "/DATA/R*.TXT", "E:/DATA/REP.TXT", "E:\\DATA\\REP.TXT"},
  };
  for (const Row& row : rows) {
    const Ran ran = run(wide(row.typed), wide(row.current));
    EXPECT_EQ(ran.output, crlf(header(GetParam(), {row.shown}) + report_block(row.path, row.holds)))
        << row.typed << " in " << row.current;
    EXPECT_EQ(ran.status, 0u) << row.typed;
  }
}

// The run of the example: two matches, then a pattern that matches nothing; and the other way
// round, where the "\n" in front of the second pattern's first match follows the message.
TEST_P(Programs, ExampleRunInBothOrders) {
  write_file(L"E:\\WORK\\SUB\\A.TXT", "alpha");
  write_file(L"E:\\WORK\\SUB\\B.TXT", "beta");
  const std::string a = report_block("E:\\WORK\\SUB\\A.TXT", "alpha");
  const std::string b = report_block("E:\\WORK\\SUB\\B.TXT", "beta");

  Ran ran = run(L"*.txt nofile.x");
  EXPECT_EQ(ran.output, crlf(header(GetParam(), {"*.TXT", "NOFILE.X"}) + a + b + "NOFILE.X Not found\n\n"));
  EXPECT_EQ(ran.status, 2u);
  ran = run(L"nofile.x\t*.txt");
  EXPECT_EQ(ran.output, crlf(header(GetParam(), {"NOFILE.X", "*.TXT"}) + "NOFILE.X Not found\n\n\n" + a + b));
}

// Hidden, system and read-only files are reported like any other; a directory never matches.
TEST_P(Programs, EveryAttributeButDirectoryMatches) {
  write_file(L"E:\\WORK\\SUB\\A.TXT", "plain");
  write_file(L"E:\\WORK\\SUB\\H.TXT", "hidden", HIDDEN);
  write_file(L"E:\\WORK\\SUB\\R.TXT", "read-only", READONLY);
  write_file(L"E:\\WORK\\SUB\\S.TXT", "system", SYSTEM | HIDDEN);
  make_directory(L"E:\\WORK\\SUB\\D.TXT");
  make_directory(L"E:\\WORK\\SUB\\ONLY.DIR");
  if (!has_attributes(L"E:\\WORK\\SUB\\S.TXT", SYSTEM | HIDDEN) || !has_attributes(L"E:\\WORK\\SUB\\R.TXT", READONLY))
    GTEST_SKIP() << "this file system keeps no attributes for Wine";

  Ran ran = run(L"*.txt");
  EXPECT_EQ(ran.output,
            crlf(header(GetParam(), {"*.TXT"}) + report_block("E:\\WORK\\SUB\\A.TXT", "plain") +
                 report_block("E:\\WORK\\SUB\\H.TXT", "hidden") + report_block("E:\\WORK\\SUB\\R.TXT", "read-only") +
                 report_block("E:\\WORK\\SUB\\S.TXT", "system")));
  ran = run(L"*.dir");
  EXPECT_EQ(ran.output, crlf(header(GetParam(), {"*.DIR"}) + "*.DIR Not found\n\n"));
}

// A file that another process holds open: fensum shares it with no one, so any holder keeps it
// out; fensumd opens in compatibility mode, which only a holder that shares no reading keeps out.
TEST_P(Programs, FileHeldOpenByAnotherProcess) {
  const std::wstring path = L"E:\\WORK\\SUB\\REP.TXT";
  write_file(path, "held");
  struct Holder {
    DWORD access, share;
    bool dos_opens;
  };
  const Holder holders[] = {
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ, 0, false},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, false},
  };
  for (const Holder& holder : holders) {
    HANDLE held = CreateFileW(path.c_str(), holder.access, holder.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Ran ran = run(L"rep.txt");
    CloseHandle(held);
    const bool opens = GetParam().dos && holder.dos_opens;
    const std::string body =
        opens ? report_block("E:\\WORK\\SUB\\REP.TXT", "held") : cant_open(GetParam(), "E:\\WORK\\SUB\\REP.TXT", 32);
    EXPECT_EQ(ran.output, crlf(header(GetParam(), {"REP.TXT"}) + body))
        << "access " << holder.access << ", share " << holder.share;
    EXPECT_EQ(ran.status, opens ? 0u : 2u);
  }
  EXPECT_EQ(run(L"rep.txt").output,
            crlf(header(GetParam(), {"REP.TXT"}) + report_block("E:\\WORK\\SUB\\REP.TXT", "held")));
}

// Standard output sent to a file among the matches: fensumd reads it at its turn, once everything
// before its block has been written to it, and takes its size then; fensum shares it with no one,
// which the redirection's own handle keeps out.
TEST_P(Programs, AReportWrittenIntoTheTreeItChecks) {
  for (const char* name : {"A.TXT", "B.TXT", "Z.TXT"}) write_file(L"E:\\WORK\\SUB\\" + wide(name), name);
  const std::string report = "E:\\WORK\\SUB\\CRC.TXT";
  const Ran ran = run(L"*.*", L"E:\\WORK\\SUB", wide(report));
  const std::string before = crlf(header(GetParam(), {"*.*"}) + report_block("E:\\WORK\\SUB\\A.TXT", "A.TXT") +
                                  report_block("E:\\WORK\\SUB\\B.TXT", "B.TXT"));
  const std::string after = crlf(report_block("E:\\WORK\\SUB\\Z.TXT", "Z.TXT"));
  if (!GetParam().dos) {
    EXPECT_EQ(ran.output, before + crlf(cant_open(GetParam(), report, 32)) + after);
    EXPECT_EQ(ran.status, 2u);
    return;
  }
  // The stamp of CRC.TXT's block is the time of the writing.
  const std::size_t stamp_at = ran.output.find(" Bytes Processed\r\n", before.size()) + 18 + 11;
  ASSERT_LT(stamp_at, ran.output.size()) << ran.output;
  const std::string stamp = ran.output.substr(stamp_at, ran.output.find("     16-bit", stamp_at) - stamp_at);
  EXPECT_EQ(ran.output, before + crlf(report_block(report, before, before.size(), stamp)) + after);
  EXPECT_EQ(ran.status, 0u);
}

// Names outside the ANSI code page are found, opened and printed as UTF-8; a quoted word keeps its
// blank, and a pattern typed with such a name is upper-cased in its ASCII letters only.
TEST_P(Programs, NamesBeyondTheCodePage) {
  const std::wstring names[] = {L"caf\u00e9.txt", L"my file.txt", L"\u65e5\u672c\u8a9e.txt", L"\U0001F600.txt"};
  std::string blocks;
  std::vector<std::pair<std::string, std::string>> shown;
  for (const std::wstring& name : names) {
    const std::wstring path = L"E:\\WORK\\SUB\\" + name;
    write_file(path, utf8(name));
    shown.emplace_back(shown_name(GetParam(), path), utf8(name));
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return name_before(a.first, b.first); });
  for (const auto& [name, data] : shown) blocks += report_block(std::string("E:\\WORK\\SUB\\").append(name), data);
  Ran ran = run(L"*.txt");
  EXPECT_EQ(ran.output, crlf(header(GetParam(), {"*.TXT"}) + blocks));

  if (GetParam().dos) return;  // DOS matches 8.3 names, not these
  ran = run(L"caf\u00e9.txt \"my file.txt\"");
  EXPECT_EQ(ran.output, crlf(header(GetParam(), {"CAF\xC3\xA9.TXT", "MY FILE.TXT"}) +
                             report_block("E:\\WORK\\SUB\\caf\xC3\xA9.txt", "caf\xC3\xA9.txt") + "\n" +
                             report_block("E:\\WORK\\SUB\\my file.txt", "my file.txt")));
}

// fensumd reads a directory component that names no directory as DOS does, cut to 8.3 and without a
// dot at its end; one that names a directory is that directory, however long. fensum finds only what
// the system finds, which drops a single dot at the end of a component itself.
TEST_P(Programs, DirectoryPartsAsDosReadsThem) {
  for (const char* directory : {"E:\\WORK\\SUB\\ABCDEFGH", "E:\\WORK\\SUB\\EXT.DIR", "E:\\WORK\\SUB\\SUB",
                                "E:\\WORK\\SUB\\ABCDEFGHIJ.LONG", "D:\\LONGDIRE"})
    write_file(wide(std::string(directory) + "\\IN.TXT"), directory);
  const struct {
    const char* typed;
    const char* path;
    const char* holds;  // "" where fensumd finds nothing either
    bool fensum_finds;
  } rows[] = {
      {"abcdefghij\\*.*", "E:\\WORK\\SUB\\ABCDEFGHIJ\\IN.TXT", "E:\\WORK\\SUB\\ABCDEFGH", false},
      {"ext.dirx\\in.txt", "E:\\WORK\\SUB\\EXT.DIRX\\IN.TXT", "E:\\WORK\\SUB\\EXT.DIR", false},
      {"sub.\\*.*", "E:\\WORK\\SUB\\SUB.\\IN.TXT", "E:\\WORK\\SUB\\SUB", true},
      {"sub.\\..\\abcdefghijk/in.txt", "E:\\WORK\\SUB\\SUB.\\..\\ABCDEFGHIJK/IN.TXT", "E:\\WORK\\SUB\\ABCDEFGH", false},
      {"d:\\longdirectory\\in.txt", "D:\\LONGDIRECTORY\\IN.TXT", "D:\\LONGDIRE", false},
      {"abcdefghij.long\\in.txt", "E:\\WORK\\SUB\\ABCDEFGHIJ.LONG\\IN.TXT", "E:\\WORK\\SUB\\ABCDEFGHIJ.LONG", true},
      {"ext.dir.x\\*.*", "", "", false},
      {"sub..\\*.*", "", "", false},
  };
  for (const auto& row : rows) {
    std::string shown = row.typed;
    ascii_upper_in_place(shown);
    const bool found = GetParam().dos ? *row.holds != '\0' : row.fensum_finds;
    const Ran ran = run(wide(row.typed));
    EXPECT_EQ(ran.output, crlf(header(GetParam(), {shown}) +
                               (found ? report_block(row.path, row.holds) : shown + " Not found\n\n")))
        << row.typed;
    EXPECT_EQ(ran.status, found ? 0u : 2u) << row.typed;
  }
}

// Reads end at the first piece shorter than 32767 bytes, an empty one included.
TEST_P(Programs, ReadsInPiecesOf32767) {
  // Files above 4 MiB are read at offsets, front to back (Windows cannot tell what is cached).
  const std::size_t sizes[] = {0, 32767, 32768, 100000, 129 * 32767, (5 << 20) + 1};
  std::string blocks;
  for (const std::size_t size : sizes) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 256);
    std::string digits = std::to_string(size);
    digits.insert(0, 7 - digits.size(), '0');  // so that the names sort as the sizes do
    const std::string path = std::string("E:\\WORK\\SUB\\S").append(digits).append(".BIN");
    write_file(wide(path), data);
    blocks += report_block(path, data);
  }
  const Ran ran = run(L"s*.bin");
  EXPECT_EQ(ran.output, crlf(header(GetParam(), {"S*.BIN"}) + blocks));
}

// A path longer than the services' MAX_PATH of 260 is found and opened all the same.
TEST_P(Programs, PathsBeyondMaxPath) {
  std::wstring directory = L"E:\\WORK\\SUB";
  std::wstring relative;
  for (int i = 0; i < 6; ++i) {
    const std::wstring component = std::wstring(1, static_cast<wchar_t>(L'K' + i)) + std::wstring(50, L'X');
    directory += L"\\" + component;
    relative += component + L"\\";
  }
  make_directory(L"\\\\?\\" + directory);
  write_file(L"\\\\?\\" + directory + L"\\DEEP.TXT", "deep");
  ASSERT_GT(directory.size(), 300u);

  const Ran ran = run(relative + L"deep.txt");
  std::string shown = utf8(relative);
  ascii_upper_in_place(shown);
  EXPECT_EQ(ran.output,
            crlf(header(GetParam(), {shown + "DEEP.TXT"}) + report_block(utf8(directory) + "\\DEEP.TXT", "deep")));
}

INSTANTIATE_TEST_SUITE_P(Both, Programs, ::testing::Values(FENSUM, FENSUMD),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
