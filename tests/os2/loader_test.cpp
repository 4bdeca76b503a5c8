// FENSUM.EXE and FENSUMT.EXE under 2ine's loader (FENSUM_OS2_LOADER names its lx_loader; without it every test
// skips). Each test makes a scratch tree whose e/ and d/ the loader's configuration maps to drives E:
// and D:, runs the program with E:\WORK\SUB current (the loader takes the current drive and
// directory from the host's current directory), and compares its output byte for byte, CR LF
// included, with what fensum must print; one test runs the host's fensum over the same tree.
//
// 2ine is not OS/2 in these points, which the tests follow:
// - Word 0 of the command line is the path the loader was given, a host path, where OS/2's command
//   processor passes the command as typed (FENSUM, E:\UTIL\FENSUM).
// - Only the current drive has a current directory; every other drive's is its root.
// - Its search takes '*' up to the first following match of the pattern's next character, spelt
//   as in the pattern, and never goes back: "*.TXT" misses A.B.TXT, and "*a*" misses ALPHA2. The
//   tests' names have at most one dot, and their patterns no character after '*' but a dot.
// - It keeps no share modes and no hidden or system attributes, so a file is kept from the program
//   by the host's permissions (the program runs as nobody) and a deny mode is shown by the LX
//   reader's tests of the services' arguments instead.
// - Its loader must run without address space randomization (setarch -R), else it now and then
//   fails an assertion (lxAllocSegment) before the program starts.
// - It ends with SIGSEGV where a search names a directory that it cannot read: FENSUMT.EXE's line
//   for such a directory is shown by the walk's own tests.
// - It cannot show a file whose last write lies beyond January 2038 (its time is 32 bits), and it
//   allocates memory without limit, so running out of memory is not tested here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

const std::time_t STAMP = utc_time(1992, 7, 25, 14, 5, 36);  // REPORT_STAMP

std::string banner(const std::string& name) {
  return "\n" + name + " - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\n";
}
// The banner of FENSUM.EXE started as UTIL's copy, and the echo of words, each followed by its blanks.
std::string header(const std::string& name, const std::vector<std::string>& words) {
  std::string text = banner(name) + "Command line entered:\n";
  for (const std::string& word : words) text += word + "  ";
  return text + "\n\n";
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* loader = std::getenv("FENSUM_OS2_LOADER");
    if (loader == nullptr || *loader == '\0')
      GTEST_SKIP() << "FENSUM_OS2_LOADER names no OS/2 loader (2ine's lx_loader; see docs/building.md)";
    loader_ = loader;
    for (const char* directory : {"e", "e/UTIL", "e/WORK", "e/WORK/SUB", "d", "config", "config/2ine"})
      tree.make_directory(directory);
    std::filesystem::copy_file(FENSUM_EXE, tree / "e/UTIL/FENSUM.EXE");
    std::filesystem::copy_file(FENSUMT_EXE, tree / "e/UTIL/FENSUMT.EXE");
    tree.write("config/2ine/2ine.cfg", "mountpoint.E = " + (tree / "e") + "\nmountpoint.D = " + (tree / "d") + "\n");
    exe_ = tree / "e/UTIL/FENSUM.EXE";
    name_ = exe_;
    for (char& c : name_) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }

  void file(std::string_view relative, std::string_view bytes, std::time_t stamp = STAMP) const {
    tree.write(relative, bytes);
    tree.set_mtime(relative, stamp);
  }

  // Runs FENSUM.EXE (as word 0 says, from the current directory) with the words after it, in the
  // directory of the tree that current names. The loader runs without address space randomization:
  // with it, it fails an assertion now and then, where a library lies at the address it wants for
  // its 16-bit segments.
  ProgramRun run(const std::vector<std::string>& words, const std::string& current = "e/WORK/SUB",
                 RunOptions options = {}, std::string word0 = {}) const {
    std::vector<std::string> argv = {"setarch", "-R", loader_, word0.empty() ? exe_ : word0};
    argv.insert(argv.end(), words.begin(), words.end());
    options.directory = tree / current;
    options.env.push_back("XDG_CONFIG_HOME=" + (tree / "config"));
    return run_program("/usr/bin/setarch", argv, options);
  }

  TempTree tree;
  std::string loader_, exe_, name_;
};

TEST_F(Loader, UsageUnderSeveralProgramPaths) {
  struct Case {
    const char* word0;
    const char* current;
    const char* shown;
  };
  const Case cases[] = {{"FENSUM.EXE", "e/UTIL", "FENSUM.EXE"},
                        {"../UTIL/FENSUM.EXE", "e/WORK", "../UTIL/FENSUM.EXE"},
                        {"./FENSUM.EXE", "e/UTIL", "./FENSUM.EXE"}};
  for (const Case& c : cases) {
    const ProgramRun ran = run({}, c.current, {}, c.word0);
    EXPECT_EQ(ran.out, crlf(banner(c.shown) + "Displays 16-bit and 32-bit CRC's for the file(s) specified." +
                            "\nSyntax:  " + c.shown + " filename [filename...]" +
                            "\nFilename(s) can contain wildcards * and ?\n"))
        << c.word0 << ": " << ran.err;
    EXPECT_EQ(ran.status, 1) << c.word0;
  }
  const ProgramRun absolute = run({"nothing"});
  EXPECT_EQ(absolute.out, crlf(header(name_, {"NOTHING"}) + "NOTHING Not found\n\n"));
}

// Every row of the directory-prefix table with E:\WORK\SUB current, the root case, and '/' as a
// separator within a path (2ine takes a path that begins with '/' as relative). Each REP.TXT holds
// its own path, so that the CRCs show which one was read. D:'s current directory is its root here.
TEST_F(Loader, DirectoryPrefixOfEveryRow) {
  const char* files[] = {"e/REP.TXT",          "e/DATA/REP.TXT",          "e/WORK/REP.TXT",
                         "e/WORK/SUB/REP.TXT", "e/WORK/SUB/DATA/REP.TXT", "d/REP.TXT",
                         "d/DATA/REP.TXT"};
  for (const char* relative : {"e/DATA", "e/WORK/SUB/DATA", "d/DATA"}) tree.make_directory(relative);
  for (const char* relative : files) file(relative, relative);
  struct Row {
    const char* typed;
    const char* shown;
    const char* path;
    const char* holds;
    const char* current = "e/WORK/SUB";
  };
  const Row rows[] = {
      {"rep.txt", "REP.TXT", "E:\\WORK\\SUB\\REP.TXT", "e/WORK/SUB/REP.TXT"},
      {"r*.txt", "R*.TXT", "E:\\WORK\\SUB\\REP.TXT", "e/WORK/SUB/REP.TXT"},
      {"DATA\\r*.txt", "DATA\\R*.TXT", "E:\\WORK\\SUB\\DATA\\REP.TXT", "e/WORK/SUB/DATA/REP.TXT"},
      {"..\\r*.txt", "..\\R*.TXT", "E:\\WORK\\SUB\\..\\REP.TXT", "e/WORK/REP.TXT"},
      {"\\DATA\\r*.txt", "\\DATA\\R*.TXT", "E:\\DATA\\REP.TXT", "e/DATA/REP.TXT"},
      {"d:r*.txt", "D:R*.TXT", "D:REP.TXT", "d/REP.TXT"},
      {"d:DATA\\r*.txt", "D:DATA\\R*.TXT", "D:DATA\\REP.TXT", "d/DATA/REP.TXT"},
      {"d:\\DATA\\r*.txt", "D:\\DATA\\R*.TXT", "D:\\DATA\\REP.TXT", "d/DATA/REP.TXT"},
      {"rep.txt", "REP.TXT", "E:\\REP.TXT", "e/REP.TXT", "e"},
      {"DATA\\r*.txt", "DATA\\R*.TXT", "E:\\DATA\\REP.TXT", "e/DATA/REP.TXT", "e"},
      {"DATA/r*.txt", "DATA/R*.TXT", "E:\\WORK\\SUB\\DATA/REP.TXT", "e/WORK/SUB/DATA/REP.TXT"},
  };
  for (const Row& row : rows) {
    const ProgramRun ran = run({row.typed}, row.current);
    EXPECT_EQ(ran.out, crlf(header(name_, {row.shown}) + report_block(row.path, row.holds)))
        << row.typed << " in " << row.current << ": " << ran.err;
    EXPECT_EQ(ran.status, 0) << row.typed;
  }
}

// Files read in pieces of 32,767 bytes: empty, one piece, one byte more, and a few million bytes;
// stamps from 1980 to 2037 on a 12-hour clock, to even seconds.
TEST_F(Loader, ReportBlocksOfEverySizeAndStamp) {
  std::string big(3'000'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
  const std::string sizes[] = {"", std::string(32767, 'a'), std::string(32768, '\r'), big};
  std::string expected;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string name = "S" + std::to_string(i) + ".BIN";
    file("e/WORK/SUB/" + name, sizes[i]);
    expected += report_block("E:\\WORK\\SUB\\" + name, sizes[i]);
  }
  ProgramRun ran = run({"s*.bin"});
  EXPECT_EQ(ran.out, crlf(header(name_, {"S*.BIN"}) + expected));
  EXPECT_EQ(ran.status, 0) << ran.err;

  struct Stamp {
    std::time_t time;
    const char* shown;
  };
  const Stamp stamps[] = {{utc_time(1980, 1, 1, 0, 0, 0), " 1-01-80 12:00:00a"},
                          {utc_time(1999, 12, 31, 23, 59, 59), "12-31-99 11:59:58p"},
                          {utc_time(2000, 2, 29, 12, 0, 1), " 2-29-100 12:00:00p"},
                          {utc_time(2037, 12, 31, 11, 30, 2), "12-31-137 11:30:02a"}};
  for (const Stamp& stamp : stamps) {
    file("e/WORK/SUB/T.TXT", "stamp", stamp.time);
    ran = run({"t.txt"});
    EXPECT_EQ(ran.out, crlf(header(name_, {"T.TXT"}) + report_block("E:\\WORK\\SUB\\T.TXT", "stamp", 5, stamp.shown)))
        << stamp.shown;
  }
}

// What matches nothing: a pattern, a directory, a name ending in a separator; several
// patterns in order, with the empty line before the matches of each after the first.
TEST_F(Loader, PatternsThatMatchNothingAndSeveral) {
  file("e/WORK/SUB/A.TXT", "alpha");
  file("e/WORK/SUB/B.TXT", "beta");
  tree.make_directory("e/WORK/SUB/SUB");
  const std::string a = report_block("E:\\WORK\\SUB\\A.TXT", "alpha");
  const std::string b = report_block("E:\\WORK\\SUB\\B.TXT", "beta");
  ProgramRun ran = run({"*.txt", "nofile.x"});
  EXPECT_EQ(ran.out, crlf(header(name_, {"*.TXT", "NOFILE.X"}) + a + b + "NOFILE.X Not found\n\n"));
  EXPECT_EQ(ran.status, 2);
  ran = run({"nofile.x", "*.txt", "b.txt"});
  EXPECT_EQ(ran.out,
            crlf(header(name_, {"NOFILE.X", "*.TXT", "B.TXT"}) + "NOFILE.X Not found\n\n\n" + a + b + "\n" + b));
  EXPECT_EQ(ran.status, 2);
  for (const char* typed : {"sub", "SUB\\", "nodir\\*.*"}) {
    ran = run({typed});
    std::string shown = typed;
    for (char& c : shown) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    EXPECT_EQ(ran.out, crlf(header(name_, {shown}) + shown + " Not found\n\n")) << typed;
    EXPECT_EQ(ran.status, 2) << typed;
  }
}

// A file the program may not read (it runs as nobody) gives the can't-open line and status 2;
// standard output on a full disk gives status 3.
TEST_F(Loader, CantOpenAndFullDisk) {
  file("e/WORK/SUB/A.TXT", "alpha");
  file("e/WORK/SUB/SECRET.TXT", "secret");
  if (::geteuid() == 0) {
    RunOptions options;
    options.drop_to_uid = 65534;
    std::filesystem::permissions(tree.path(), std::filesystem::perms::all);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path()))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
    // Writable by its owner: 2ine takes a file without that bit as read-only and leaves it out of a
    // search whose mask lacks FILE_READONLY.
    std::filesystem::permissions(tree / "e/WORK/SUB/SECRET.TXT", std::filesystem::perms::owner_write);
    const ProgramRun ran = run({"*.txt"}, "e/WORK/SUB", options);
    EXPECT_EQ(ran.out, crlf(header(name_, {"*.TXT"}) + report_block("E:\\WORK\\SUB\\A.TXT", "alpha") +
                            "\nCan't open the file... E:\\WORK\\SUB\\SECRET.TXT\n\n"))
        << ran.err;
    EXPECT_EQ(ran.status, 2);
  }
  RunOptions full;
  full.stdout_path = "/dev/full";
  const ProgramRun ran = run({"a.txt"}, "e/WORK/SUB", full);
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(ran.err, "FENSUM.EXE: can't write standard output: No space left on device\r\n");
}

// Names are in a code page, as on DOS: bytes 0x80-0x9F are letters (0x81 is ü and 0x94 ö in 437
// and 850), shown as they are; only the control characters are shown as '?'.
TEST_F(Loader, NamesInTheCodePage) {
  file("e/WORK/SUB/M\x81LLER.TXT", "u");
  file("e/WORK/SUB/M\x94LLER.TXT", "o");
  file(
      "e/WORK/SUB/T\x01"
      "B.TXT",
      "t");
  const ProgramRun ran = run({"*.txt"});
  EXPECT_EQ(ran.out,
            crlf(header(name_, {"*.TXT"}) + report_block("E:\\WORK\\SUB\\M\x81LLER.TXT", "u") +
                 report_block("E:\\WORK\\SUB\\M\x94LLER.TXT", "o") + report_block("E:\\WORK\\SUB\\T?B.TXT", "t")))
      << ran.err;
  EXPECT_EQ(ran.status, 0);
}

// The host's fensum over the same tree reports the same names in the same order, with the same
// blocks: only the path's form differs (the drive and backslashes for the tree's root and slashes).
TEST_F(Loader, PatternsReportAsTheHostFensum) {
  // Made out of name order, so that the order of the directory is not the order of the report.
  for (const char* name : {"zeta", "B.TXT", "my file.txt", "a.txt", "Alpha", "ALPHA2", "c.dat", "x1.TXT"})
    file(std::string("e/WORK/SUB/") + name, name);
  tree.make_directory("e/WORK/SUB/DATA");
  file("e/WORK/SUB/DATA/x.txt", "x");
  file("e/WORK/y.txt", "y");
  const char* patterns[] = {"*",      "*.*",     "*.TXT",     "?.txt", "a*",
                            "x?.txt", "DATA\\*", "..\\*.txt", "zeta",  "my file.txt"};
  for (const char* pattern : patterns) {
    std::string host_pattern = pattern;
    for (char& c : host_pattern) c = c == '\\' ? '/' : c;
    const ProgramRun os2 = run({pattern});
    RunOptions options;
    options.directory = tree / "e/WORK/SUB";
    const ProgramRun host = run_program(fensum_path(), {"fensum", host_pattern}, options);
    // The host's report with the OS/2 program's banner, and its paths and echo in OS/2's form.
    std::istringstream lines(host.out);
    std::string expected;
    int number = 0;
    for (std::string line; std::getline(lines, line); ++number) {
      if (number == 1) line = banner(name_).substr(1, banner(name_).size() - 2);
      const std::string root = tree / "e/";
      const bool path = line.starts_with(root);
      if (path) line = "E:\\" + line.substr(root.size());
      if (path || number == 3)
        for (char& c : line) c = c == '/' ? '\\' : c;
      expected += line + "\n";
    }
    EXPECT_EQ(os2.out, crlf(expected)) << pattern;
    EXPECT_EQ(os2.status, host.status) << pattern;
  }
}

// FENSUMT.EXE: whole trees in one step, compared with the tree on the host.

ProgramRun compare(const std::string& a, const std::string& b) {
  return run_program(FENSUM_COMPARE, {"fensum-compare", a, b});
}

TEST_F(Loader, TreeReportComparesWithTheTreeOnTheHost) {
  // 7 levels of 45 files with bytes of their own, long names in mixed case with blanks.
  std::string path = "e/DataTree";
  tree.make_directory(path);
  for (int level = 1; level <= 7; ++level) {
    path += "/Level " + std::to_string(level);
    tree.make_directory(path);
    for (int i = 0; i < 45; ++i)
      file(path + "/File number " + std::to_string(i) + ".text",
           std::string(static_cast<std::size_t>(level * 100 + i), static_cast<char>('a' + i % 26)));
  }
  const std::string util = tree / "e/UTIL/FENSUMT.EXE";
  const ProgramRun ran = run({"E:\\DataTree"}, "e/WORK/SUB", {}, util);
  std::string util_name = util;
  for (char& c : util_name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  EXPECT_TRUE(ran.out.starts_with(crlf("\n" + util_name +
                                       " - Cyclic Redundancy Checker     Version 2.1,tree\nCommand line "
                                       "entered:\nE:\\DataTree\\  \n\n")))
      << ran.out << ran.err;
  EXPECT_NE(ran.out.find(crlf("\nE:\\DataTree\\Level 1\\Level 2\\File number 0.text\n")), std::string::npos);
  EXPECT_EQ(ran.status, 0);
  tree.write("report.txt", ran.out);
  const ProgramRun same = compare(tree / "report.txt", tree / "e/DataTree");
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("315 same"), std::string::npos) << same.out;

  // Two runs appended compare with fensum-tree's report of both DIRs.
  const ProgramRun second = run({"..\\..\\DataTree\\Level 1\\Level 2\\Level 3"}, "e/WORK/SUB", {}, util);
  tree.write("runs.txt", ran.out + second.out);
  const ProgramRun host =
      run_program(FENSUM_TREE, {"fensum-tree", tree / "e/DataTree", tree / "e/DataTree/Level 1/Level 2/Level 3"});
  tree.write("host.txt", host.out);
  const ProgramRun appended = compare(tree / "runs.txt", tree / "host.txt");
  EXPECT_EQ(appended.status, 0) << appended.out;

  // One byte changed three levels down.
  const std::string changed_file = "e/DataTree/Level 1/Level 2/Level 3/File number 7.text";
  file(changed_file, std::string(306, 'h') + "i");
  const ProgramRun changed = compare(tree / "report.txt", tree / "e/DataTree");
  EXPECT_EQ(changed.status, 1);
  // The verdict, that file's line alone, then the counts.
  EXPECT_TRUE(changed.out.starts_with("copy differs: 1 of ")) << changed.out;
  EXPECT_NE(changed.out.find("\nLevel 1\\Level 2\\Level 3\\File number 7.text: contents differ"), std::string::npos)
      << changed.out;
  EXPECT_EQ(std::count(changed.out.begin(), changed.out.end(), '\n'), 3) << changed.out;
}

TEST_F(Loader, TreeReportOfADirThatIsNotThereAndTheUsage) {
  tree.make_directory("e/DATA");
  file("e/DATA/open.txt", "for all");
  const ProgramRun ran = run({"\\DATA", "E:\\nowhere"}, "e/UTIL", {}, "FENSUMT.EXE");
  const std::string head =
      "\nFENSUMT.EXE - Cyclic Redundancy Checker     Version 2.1,tree\nCommand line entered:\nE:\\DATA\\  "
      "E:\\nowhere\\  \n\n";
  EXPECT_EQ(ran.out, crlf(head + report_block("E:\\DATA\\open.txt", "for all") + "E:\\nowhere Not found\n\n" +
                          "\nEnd of the report... 2 items\n\n"))
      << ran.err;
  EXPECT_EQ(ran.status, 2);
  const ProgramRun usage = run({}, "e/UTIL", {}, "FENSUMT.EXE");
  EXPECT_EQ(usage.out, crlf("\nFENSUMT.EXE - Cyclic Redundancy Checker     Version 2.1,tree\n"
                            "Displays 16-bit and 32-bit CRC's for every file below each directory specified.\n"
                            "Syntax:  FENSUMT.EXE directory [directory...]\nType FENSUMT.EXE /? for help\n"));
  EXPECT_EQ(usage.status, 1);
}

}  // namespace
