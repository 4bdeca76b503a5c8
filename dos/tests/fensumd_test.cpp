// fensumd as a user runs it, on small trees made here with TZ=UTC and last-write times set by the
// test; where fensum reads the same tree, both must print the same lines after their banners.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

// The leading newline is part of the text, so the banner ends at the second newline of the output.
const std::string BANNER = "\nFENSUMD - Cyclic Redundancy Checker     Version 1.0,rvk   1/25/91\n";

// The words come upper-cased with two blanks after each one, the last included: "A.TXT  B.TXT  ".
// The closing blank line is why the first block or message follows without a separator of its own.
std::string echo(const std::string& words) { return BANNER + "Command line entered:\n" + words + "\n\n"; }

// Everything after the banner line.
std::string after_banner(const std::string& out) {
  // The search starts at 1 because the output opens with a newline; from 0 it would stop there and
  // leave the banner in the comparison.
  const std::size_t end = out.find('\n', 1);
  // Output without a second newline comes back whole, so a failing comparison still shows what was
  // printed.
  return end == std::string::npos ? out : out.substr(end + 1);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // Going on behind the inserted text keeps a replacement that contains the searched text from
  // being replaced again. The searched text must not be empty: it would match everywhere and the
  // loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// gtest builds a fresh fixture for each test, so each one starts with an empty tree of its own,
// which is also the working directory of the runs started through these helpers.
class Fensumd : public ::testing::Test {
 protected:
  // The stamp is set after the write, since writing moves the last-write time. The default shows
  // as "7-25-92  2:05:36p" in a block.
  void file(std::string_view relative, std::string_view bytes, std::time_t stamp = utc_time(1992, 7, 25, 14, 5, 36)) {
    tree.write(relative, bytes);
    tree.set_mtime(relative, stamp);
  }
  // The binary to start and its word zero are separate, because the program takes the name it
  // shows from word zero.
  ProgramRun run(const std::string& path, const char* word0, std::vector<std::string> words) {
    words.insert(words.begin(), word0);
    RunOptions options;
    options.directory = tree.path();
    return runs_agree(path, words, options);
  }
  ProgramRun fensumd(std::vector<std::string> words) { return run(FENSUMD_BINARY, "fensumd", std::move(words)); }
  ProgramRun fensum(std::vector<std::string> words) { return run(fensum_path(), "fensum", std::move(words)); }
  TempTree tree;
};

TEST_F(Fensumd, UsageWithoutFilePatterns) {
  const std::string usage =
      "Displays 16-bit and 32-bit CRC's for the file(s) specified.\n"
      "Syntax:  FENSUMD filename [filename...]\n"
      "Filename(s) can contain wildcards * and ?\n";
  // Directories and extension are dropped and the name is upper-cased, so all three spellings
  // print the same usage text.
  for (const char* word0 : {"fensumd", "./fensumd", "/usr/local/bin/fensumd.exe"}) {
    const ProgramRun usage_run = run(FENSUMD_BINARY, word0, {});
    EXPECT_EQ(usage_run.out, BANNER + usage) << word0;
    EXPECT_EQ(usage_run.status, 1);
    EXPECT_EQ(usage_run.err, "");
  }
  // The dot in the directory "v1.5" must not end the name: only the last component counts, and
  // "crc.exe" gives CRC.
  const ProgramRun dotted = run(FENSUMD_BINARY, "../v1.5/crc.exe", {});
  // 35 characters are the newline, the 31 of the title with the short name, and three blanks; the
  // version text further right is not compared.
  EXPECT_EQ(dotted.out.substr(0, 35), "\nCRC - Cyclic Redundancy Checker   ");
  EXPECT_NE(dotted.out.find("Syntax:  CRC filename"), std::string::npos);
}

TEST_F(Fensumd, ReportBlocksAsTheReportGivesThem) {
  std::string counting(1234, '\0');
  // The bytes run from 0 to 255 over and over, ending with 209, so line ends, zero bytes and 0x1A
  // are all in the data. A read that translated text would change the count or the CRCs.
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<char>(i % 256);
  file("REPORT.DAT", counting, utc_time(1992, 7, 25, 14, 5, 36));
  // "123456789" is the customary check input for CRCs: BB3D and CBF43926 are its published
  // results. The hour after midnight shows as 12 with an "a".
  file("CHECK.TXT", "123456789", utc_time(1993, 1, 3, 0, 7, 2));
  file("EMPTY.DAT", "", utc_time(1999, 12, 31, 23, 59, 58));
  // The year is shown as years since 1900 without being cut to two digits, so 2000 prints as 100.
  // Noon is 12 with a "p".
  file("NEW.TXT", "abc", utc_time(2000, 1, 1, 12, 0, 0));
  const ProgramRun result = fensumd({"report.dat", "check.txt", "empty.dat", "new.txt"});
  const std::string root = tree.path() + "/";
  // Blocks come in the order of the words, with one more newline between two blocks but none
  // before the first. The size is set to the right in ten columns.
  EXPECT_EQ(result.out, echo("REPORT.DAT  CHECK.TXT  EMPTY.DAT  NEW.TXT  ") + root +
                            "REPORT.DAT\n1234 Bytes Processed\n      1234  7-25-92  2:05:36p     16-bit CRC = 70FA   "
                            "32-bit CRC = F7E713B1\n\n" +
                            "\n" + root +
                            "CHECK.TXT\n9 Bytes Processed\n         9  1-03-93 12:07:02a     16-bit CRC = BB3D   "
                            "32-bit CRC = CBF43926\n\n" +
                            "\n" + root +
                            "EMPTY.DAT\n0 Bytes Processed\n         0 12-31-99 11:59:58p     16-bit CRC = 0000   "
                            "32-bit CRC = 00000000\n\n" +
                            "\n" + root +
                            "NEW.TXT\n3 Bytes Processed\n         3  1-01-100 12:00:00p     16-bit CRC = 9738   32-bit "
                            "CRC = 352441C2\n\n");
  EXPECT_EQ(result.status, 0);
}

TEST_F(Fensumd, SameLinesAsFensumForTheSameTree) {
  tree.make_directory("DATA/INNER");
  file("A.TXT", "alpha");
  file("B.TXT", "bravo");
  // 32767 bytes fill the read chunk exactly and 32768 need one byte of a second; the 70000 below
  // take two full chunks and 4466 bytes. Their fill, 0x1A, is the DOS end-of-file mark, which must
  // not end the read.
  file("DATA/R1.TXT", std::string(32767, 'r'));
  file("DATA/R2.TXT", std::string(32768, 's'));
  file("DATA/INNER/DEEP.BIN", std::string(70000, '\x1A'));
  file("DATA/EMPTY", "");
  file("PLAIN", "no extension");
  // A pattern without a match comes last and then first, to compare exit status and separators in
  // both orders. The others mix directories, repeated names, an absolute path and a way through
  // the parent directory.
  const std::vector<std::vector<std::string>> command_lines = {
      {"*.txt", "nofile.x"},
      {"nofile.x", "*.txt"},
      {"data/*.*", "data/inner/deep.bin", "data", "nodir/x.txt", "*.*"},
      {tree.path() + "/data/r?.txt", "../" + tree.path().substr(tree.path().rfind('/') + 1) + "/DATA/*.*"},
      {"a.txt", "A.TXT", "data/inner/*.*"},
  };
  for (const auto& words : command_lines) {
    const ProgramRun d = fensumd(words), s = fensum(words);
    EXPECT_EQ(after_banner(d.out), after_banner(s.out)) << words[0];
    EXPECT_EQ(d.status, s.status) << words[0];
  }
}

TEST_F(Fensumd, LongAndLowerCaseNamesAreShownAsShortNames) {
  file("my long name.markdown", "123456789");
  file("readme.txt", "abc");
  file("README.TXT", "upper");
  const ProgramRun d = fensumd({"*.*"});
  const ProgramRun s = fensum({"*.*"});
  // fensum's report serves as the template: only the path lines differ, while sizes, stamps, CRCs
  // and order must stay the same.
  std::string expected = after_banner(s.out);
  expected = replace_all(expected, "/my long name.markdown\n", "/MYLONG~1.MAR\n");
  // README.TXT already holds that short name, so the lower-case file gets the numbered alias.
  expected = replace_all(expected, "/readme.txt\n", "/README~1.TXT\n");
  EXPECT_EQ(after_banner(d.out), expected);
  // The alias names the file, and a long extension in a pattern is cut to the field's three.
  const std::string block = tree.path() +
                            "/MYLONG~1.MAR\n9 Bytes Processed\n         9  7-25-92  2:05:36p     16-bit CRC = BB3D   "
                            "32-bit CRC = CBF43926\n\n";
  const ProgramRun alias = fensumd({"mylong~1.mar", "*.markdown"});
  // Both words reach the same file, and it is reported once for each.
  EXPECT_EQ(alias.out, echo("MYLONG~1.MAR  *.MARKDOWN  ") + block + "\n" + block);
  EXPECT_EQ(alias.status, 0);
}

// As DOS reads a pattern: a name with a second dot names nothing (it never stands for the
// name before the dot), and a directory component that names no directory is cut to 8.3, without a
// dot at its end; one that does name a directory is that directory, however long.
TEST_F(Fensumd, SecondDotsAndDirectoryPartsAsDosReadsThem) {
  // This file is the bait: a pattern cut at its second dot would find it instead of reporting "Not
  // found".
  file("REPORT.TXT", "report");
  file("report.txt.bak", "backup");
  for (const char* directory : {"ABCDEFGH", "EXT.DIR", "SUB", "ABCDEFGHIJ.LONG"}) {
    tree.make_directory(directory);
    // Each IN.TXT holds the name of its directory, so the size and CRCs of a block tell which
    // directory was really read.
    file(std::string(directory) + "/IN.TXT", directory);
  }
  const std::string at = tree.path() + "/";
  // The path is shown as typed, not as cut: "abcdefghij" reads ABCDEFGH but prints ABCDEFGHIJ.
  // "abcdefghij.long" exists under its full name and is not cut.
  const struct {
    std::string word, out;
    int status;
  } cases[] = {
      {"report.txt.bak", "REPORT.TXT.BAK Not found\n\n", 2},
      {"*.*.*", "*.*.* Not found\n\n", 2},
      {"*.*.", "*.*. Not found\n\n", 2},
      {"abcdefghij/*.*", report_block(at + "ABCDEFGHIJ/IN.TXT", "ABCDEFGH"), 0},
      {"ext.dirx/in.txt", report_block(at + "EXT.DIRX/IN.TXT", "EXT.DIR"), 0},
      {"sub./*.*", report_block(at + "SUB./IN.TXT", "SUB"), 0},
      {"sub./../abcdefghijk/in.txt", report_block(at + "SUB./../ABCDEFGHIJK/IN.TXT", "ABCDEFGH"), 0},
      {"abcdefghij.long/in.txt", report_block(at + "ABCDEFGHIJ.LONG/IN.TXT", "ABCDEFGHIJ.LONG"), 0},
      {"ext.dir.x/*.*", "EXT.DIR.X/*.* Not found\n\n", 2},
  };
  for (const auto& c : cases) {
    std::string echoed = c.word;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : echoed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const ProgramRun result = fensumd({c.word});
    EXPECT_EQ(result.out, echo(echoed + "  ") + c.out) << c.word;
    EXPECT_EQ(result.status, c.status) << c.word;
  }
}

TEST_F(Fensumd, LockedFiles) {
  file("A.DAT", "first");
  file("LOCKED.DAT", "locked");
  file("Z.DAT", "last");
  // The lock belongs to this open file, so it conflicts with the program's own open in another
  // process. O_CLOEXEC keeps the descriptor out of that process.
  const int holder = ::open((tree / "LOCKED.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const ProgramRun exclusive = fensumd({"*.dat"});
  const std::string a = tree / "A.DAT", z = tree / "Z.DAT";
  EXPECT_NE(exclusive.out.find(a + "\n5 Bytes"), std::string::npos);
  // 32 is the sharing violation. Two of the newlines before it end A.DAT's block and the third
  // starts the failure line; the run then goes on to Z.DAT.
  EXPECT_NE(exclusive.out.find("\n\n\n32 Can't open the file... " + tree / "LOCKED.DAT" + "\n\n" + z + "\n4 Bytes"),
            std::string::npos)
      << exclusive.out;
  EXPECT_EQ(exclusive.status, 2);
  // Locking the same descriptor again turns the exclusive lock into a shared one, under which the
  // file can be read.
  ASSERT_EQ(::flock(holder, LOCK_SH), 0);
  const ProgramRun shared = fensumd({"*.dat"});
  EXPECT_NE(shared.out.find(tree / "LOCKED.DAT" + "\n6 Bytes Processed\n"), std::string::npos) << shared.out;
  EXPECT_EQ(shared.status, 0);
  ::close(holder);
}

TEST_F(Fensumd, TheCantOpenNumberSaysWhy) {
  file("A.DAT", "a");
  file("SECRET.DAT", "s");
  ASSERT_EQ(::chmod((tree / "SECRET.DAT").c_str(), 0), 0);
  RunOptions options;
  options.directory = tree.path();
  // Root ignores permission bits, so the program has to run as another user for the open to fail.
  // That user must still be able to enter and list the tree, hence 0755.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    options.drop_to_uid = 65534;
  }
  const ProgramRun denied = run_program(FENSUMD_BINARY, {"fensumd", "*.dat"}, options);
  // Taking everything from the message on also proves that nothing is printed after it. 5 is the
  // DOS code for access denied.
  EXPECT_EQ(denied.out.substr(denied.out.find("\n\n\n5 ")),
            "\n\n\n5 Can't open the file... " + tree / "SECRET.DAT" + "\n\n");
  EXPECT_EQ(denied.status, 2);
}

TEST_F(Fensumd, AFailedReadIsReportedInsteadOfABlock) {
  // Reading a process's memory from address 0 fails: /proc/self/mem is a regular file that cannot be read.
  const ProgramRun result = fensumd({"/proc/self/mem"});
  // The open succeeds and the read fails, so the code is 30, the read fault, and no part of a
  // block appears.
  EXPECT_EQ(result.out, echo("/PROC/SELF/MEM  ") + "\n30 Can't read the file... /PROC/SELF/MEM\n\n");
  EXPECT_EQ(result.status, 2);
}

TEST_F(Fensumd, FilesOver4GiBShowTheirTrueSize) {
  // The file lives in memory-backed storage, outside the fixture's tree, so the runs below set
  // their directory themselves.
  TempTree shm("/dev/shm");
  // A size kept in 32 bits would show as 5. The true one, 4294967301, has ten digits and just
  // fills the size column.
  const std::uint64_t size = (4ull << 30) + 5;
  shm.write_sparse("SPARSE", size, "tail!");
  RunOptions options;
  options.directory = shm.path();
  const ProgramRun d = run_program(FENSUMD_BINARY, {"fensumd", "sparse"}, options);
  const ProgramRun s = run_program(fensum_path(), {"fensum", "sparse"}, options);
  EXPECT_NE(d.out.find("\n4294967301 Bytes Processed\n4294967301 "), std::string::npos) << d.out;
  EXPECT_EQ(after_banner(d.out), after_banner(s.out));
}

}  // namespace
