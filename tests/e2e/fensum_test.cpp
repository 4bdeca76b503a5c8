// fensum as a user runs it: on small trees made here, with TZ=UTC and last-write times set by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

// Runs the fensum program on small trees built by each test and compares its standard output and
// exit status with text composed here. Most tests write files, pass patterns through the fixture's
// fensum(), then build the expected output from echo() followed by one report_block() for each
// file, in the order the program must print them. That order and the blank lines between patterns
// are part of what is checked. Files must be complete and stamped before the run, because size,
// time and contents all show in the report.
const std::string BANNER = "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\n";

// Pads with zeros to the given width in upper case, so 0x2A with 4 digits gives "002A". A 32-bit
// value needs at most 8 digits, so the buffer is ample for the widths 4 and 8 used here.
std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The caller supplies the words already upper-cased, each followed by two spaces, including the
// last.
std::string echo(const std::string& words) { return BANNER + "Command line entered:\n" + words + "\n\n"; }

class Fensum : public ::testing::Test {
 protected:
  // Writes a file with the test's standard stamp.
  void file(std::string_view relative, std::string_view bytes) {
    tree.write(relative, bytes);
    // Stamping comes after the write, since writing would move the modification time again. In a
    // report this stamp reads "7-25-92  2:05:36p".
    tree.set_mtime(relative, utc_time(1992, 7, 25, 14, 5, 36));
  }
  // Runs fensum reading one file at a time and reading ahead on many workers, which must print the
  // same bytes and end with the same status; gives the second run.
  ProgramRun fensum(std::vector<std::string> words, RunOptions options = {}) {
    // This becomes argv[0], which the program upper-cases into its banner; BANNER matches only
    // when it is "fensum".
    words.insert(words.begin(), "fensum");
    // Relative patterns are resolved against the tree's root unless a test picks another
    // directory.
    if (options.directory.empty()) options.directory = tree.path();
    return runs_agree(fensum_path(), words, options);
  }
  // GoogleTest constructs a new fixture for each test, so no test sees files left by another.
  TempTree tree;
};

TEST_F(Fensum, UsageWithoutFilePatterns) {
  const ProgramRun run = fensum({});
  EXPECT_EQ(run.out, BANNER +
                         "Displays 16-bit and 32-bit CRC's for the file(s) specified.\n"
                         "Syntax:  FENSUM filename [filename...]\n"
                         "Filename(s) can contain wildcards * and ?\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  // Calls run_program directly because fensum() would put its own argv[0] first. The whole path is
  // kept and upper-cased, not just the last part.
  const ProgramRun named = run_program(fensum_path(), {"./bin/fensum"});
  EXPECT_NE(named.out.find("\n./BIN/FENSUM - Cyclic"), std::string::npos);
  EXPECT_NE(named.out.find("Syntax:  ./BIN/FENSUM filename"), std::string::npos);
}

TEST_F(Fensum, ExampleRunInBothOrders) {
  file("A.TXT", "alpha");
  file("B.TXT", "bravo");
  const std::string a = report_block(tree / "A.TXT", "alpha"), b = report_block(tree / "B.TXT", "bravo");
  const ProgramRun first = fensum({"*.txt", "nofile.x"});
  // A pattern that matches nothing gets its "Not found" line with no blank line before it, and
  // makes the final status 2 even though other files were reported.
  EXPECT_EQ(first.out, echo("*.TXT  NOFILE.X  ") + a + b + "NOFILE.X Not found\n\n");
  EXPECT_EQ(first.status, 2);
  const ProgramRun second = fensum({"nofile.x", "*.txt"});
  // From the second pattern on, a pattern that matches is preceded by an extra newline, whether or
  // not the earlier one matched. Files of the same pattern, like a and b here, have none between
  // them.
  EXPECT_EQ(second.out, echo("NOFILE.X  *.TXT  ") + "NOFILE.X Not found\n\n" + "\n" + a + b);
  EXPECT_EQ(second.status, 2);
  const ProgramRun both = fensum({"a.txt", "b*"});
  EXPECT_EQ(both.out, echo("A.TXT  B*  ") + a + "\n" + b);
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, "");
}

TEST_F(Fensum, FilesAroundTheReadChunk) {
  std::mt19937 rng(7);
  std::string expected;
  // Sizes sit at and beside one and two full reads of 32,767 bytes, plus the empty file.
  for (std::size_t size : {0u, 1u, 32766u, 32767u, 32768u, 65534u, 65535u, 100000u}) {
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    const std::string name = std::string("f").append(std::to_string(size));
    file(name, data);
    expected += report_block(tree / name, data);
  }
  const ProgramRun run = fensum({"f*"});
  // Names come in case-insensitive order: f0, f1, f100000, f32766, ...
  std::string sorted;
  for (std::size_t size : {0u, 1u, 100000u, 32766u, 32767u, 32768u, 65534u, 65535u}) {
    // The newline after the name keeps f1 from matching inside f100000. The block is then cut
    // through the blank line that ends it, hence the + 2.
    const std::size_t at = expected.find(tree / (std::string("f").append(std::to_string(size))) + "\n");
    sorted += expected.substr(at, expected.find("\n\n", at) + 2 - at);
  }
  EXPECT_EQ(run.out, echo("F*  ") + sorted);
  EXPECT_EQ(run.status, 0);
}

TEST_F(Fensum, LowerCasePatternsAndDirectoryParts) {
  tree.make_directory("work/data");
  file("work/data/Rep.txt", "report");
  file("work/top.txt", "top");
  RunOptions in_work;
  in_work.directory = tree / "work";
  const ProgramRun run = fensum({"data/r*.txt", "../work/t*", tree.path() + "/work/DATA/rep.TXT"}, in_work);
  const std::string upper_root = [&] {
    std::string t = tree.path();
    for (char& c : t) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return t;
  }();
  // Printed paths combine three spellings: the working directory as it is, the pattern's directory
  // part in upper case, and the file name as stored on disk. The ".." stays in the path, and an
  // absolute pattern is upper-cased from its root down.
  EXPECT_EQ(run.out, echo("DATA/R*.TXT  ../WORK/T*  " + upper_root + "/WORK/DATA/REP.TXT  ") +
                         report_block(tree / "work/DATA/Rep.txt", "report") + "\n" +
                         report_block(tree / "work/../WORK/top.txt", "top") + "\n" +
                         report_block(upper_root + "/WORK/DATA/Rep.txt", "report"));
  EXPECT_EQ(run.status, 0);
}

TEST_F(Fensum, OnlyRegularFilesMatch) {
  file(".hidden", "h");
  file("plain", "p");
  tree.make_directory("subdir");
  tree.make_directory("onlydirs/d1");
  // Opening a fifo for reading can block until a writer appears, and /dev/zero never ends, so a
  // run that tried to read either could hang.
  ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (tree / "zero").c_str()), 0);
  ASSERT_EQ(::symlink("plain", (tree / "link").c_str()), 0);
  ASSERT_EQ(::symlink("gone", (tree / "dangling").c_str()), 0);
  const ProgramRun run = fensum({"*", "subdir", "onlydirs/*"});
  // A link to a regular file is reported under its own name with the target's contents, and "*"
  // also takes names starting with a dot. A directory counts as no match, whether named outright
  // or reached by a wildcard.
  EXPECT_EQ(run.out, echo("*  SUBDIR  ONLYDIRS/*  ") + report_block(tree / ".hidden", "h") +
                         report_block(tree / "link", "p") + report_block(tree / "plain", "p") + "SUBDIR Not found\n\n" +
                         "ONLYDIRS/* Not found\n\n");
  EXPECT_EQ(run.status, 2);
}

TEST_F(Fensum, TheSameFileNamedTwiceIsReadTwice) {
  file("x", "twice");
  const ProgramRun run = fensum({"x", "X"});
  EXPECT_EQ(run.out, echo("X  X  ") + report_block(tree / "x", "twice") + "\n" + report_block(tree / "x", "twice"));
}

TEST_F(Fensum, FilesThatCannotBeOpened) {
  file("a", "first");
  file("held", "locked");
  file("z", "last");
  // The lock belongs to this open file, so the descriptor must stay open until the run is over.
  // O_CLOEXEC keeps the program from inheriting it.
  const int other = ::open((tree / "held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  const ProgramRun run = fensum({"*"});
  ::close(other);
  // A shared lock conflicts only with an exclusive one, so this outcome needs fensum to ask for an
  // exclusive lock without waiting. The files after the failed one are still reported.
  EXPECT_EQ(run.out, echo("*  ") + report_block(tree / "a", "first") + "\nCan't open the file... " + tree / "held" +
                         "\n\n" + report_block(tree / "z", "last"));
  EXPECT_EQ(run.status, 2);
}

TEST_F(Fensum, FileWithoutReadPermission) {
  file("secret", "s");
  file("open", "o");
  ASSERT_EQ(::chmod((tree / "secret").c_str(), 0), 0);
  RunOptions options;
  // Root ignores permission bits, so the program must run as an ordinary user for the open to
  // fail; mode 0755 lets that user list the tree.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    options.drop_to_uid = 65534;
  }
  const ProgramRun run = fensum({"*"}, options);
  EXPECT_EQ(run.out,
            echo("*  ") + report_block(tree / "open", "o") + "\nCan't open the file... " + tree / "secret" + "\n\n");
  EXPECT_EQ(run.status, 2);
}

TEST_F(Fensum, StampsOfTheLocalTime) {
  tree.write("y2k", "abc");
  tree.set_mtime("y2k", utc_time(2000, 1, 1, 12, 0, 0));
  tree.write("old", "");
  tree.set_mtime("old", utc_time(1975, 6, 1, 8, 0, 0));
  tree.write("far", "");
  tree.set_mtime("far", utc_time(2200, 1, 1, 0, 0, 0));
  const ProgramRun run = fensum({"y2k", "old", "far"});
  // Years print as a count from 1900, so 2000 becomes 100, and noon is 12:00:00p.
  EXPECT_NE(run.out.find("         3  1-01-100 12:00:00p     16-bit CRC = 9738   32-bit CRC = 352441C2\n"),
            std::string::npos);
  // Times outside the DOS range are clamped to its ends: 1975 becomes the start of 1980, and 2200
  // becomes the end of 2107, printed as 207. Seconds stop at 58 because DOS times count in steps
  // of two.
  EXPECT_NE(run.out.find("         0  1-01-80 12:00:00a"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("         0 12-31-207 11:59:58p"), std::string::npos) << run.out;
  RunOptions zoned;
  zoned.env = {"TZ=EST5"};
  const ProgramRun est = fensum({"y2k"}, zoned);
  // EST5 is five hours behind UTC, so noon prints as 7:00:00a.
  EXPECT_NE(est.out.find(" 1-01-100  7:00:00a"), std::string::npos) << est.out;
}

TEST_F(Fensum, NamesCannotForgeLines) {
  file("evil\nFAKE", "x");
  const ProgramRun run = fensum({"evil*"});
  EXPECT_EQ(run.out, echo("EVIL*  ") + report_block(tree.path() + "/evil?FAKE", "x"));
  const ProgramRun word = fensum({"a\nb"});
  EXPECT_EQ(word.out, echo("A?B  ") + "A?B Not found\n\n");
  // Each multi-byte control character becomes a single "?", not one per byte. The literal is split
  // after \x9B because a hex escape would otherwise swallow the following 2.
  const ProgramRun c1 =
      fensum({"\xC2\x9B"
              "2J\xE2\x80\xAE"});  // CSI, and a right-to-left override
  EXPECT_EQ(c1.out, echo("?2J?  ") + "?2J? Not found\n\n");
}

TEST_F(Fensum, AQuestionMarkMatchesOneCharacter) {
  // This letter takes two bytes in UTF-8 yet must match a single "?", while ab.txt has two
  // characters and must not.
  file("\xC3\xA9.txt", "e acute");
  file("ab.txt", "two");
  const ProgramRun run = fensum({"?.txt"});
  EXPECT_EQ(run.out, echo("?.TXT  ") + report_block(tree / "\xC3\xA9.txt", "e acute"));
  EXPECT_EQ(run.status, 0);
}

TEST_F(Fensum, LargeFilesAroundThePieces) {
  // Files above 4 MiB are read as pieces of 32 reads of 32,767 bytes by every worker and joined in
  // order: sizes at a piece's end and either side of it, and more pieces than are read ahead of the
  // first not yet joined (64). The first is named again last: the workers let go of the file they
  // read pieces of, so that nothing of theirs still holds it (and its lock) when it is opened again.
  constexpr std::size_t PIECE = 32 * 32767;
  std::mt19937 rng(11);
  std::string expected;
  std::string words;
  // One piece is 1,048,544 bytes, so the first size is four pieces and 129 bytes, and the last
  // needs 71 pieces.
  const std::size_t sizes[] = {(4u << 20) + 1, 5 * PIECE - 1, 5 * PIECE, 5 * PIECE + 1, 70 * PIECE + 12345};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    std::string data(sizes[i], '\0');
    for (char& c : data) c = static_cast<char>(rng());
    const std::string name = std::string(1, 'L').append(std::to_string(i)).append(".BIN");
    file(name, data);
    // Each file is its own pattern, so every block but the first has a newline before it.
    if (i > 0) expected += '\n';
    expected += report_block(tree / name, data);
    words += name + "  ";
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(sizes); ++i)
    names.push_back(std::string(1, 'l').append(std::to_string(i)).append(".bin"));
  names.push_back(names.front());
  words += "L0.BIN  ";
  // The first block has no newline before it, so cutting through the first blank line copies
  // exactly that block.
  expected += '\n' + expected.substr(0, expected.find("\n\n") + 2);
  const ProgramRun run = fensum(names);
  EXPECT_EQ(run.out, echo(words) + expected);
  EXPECT_EQ(run.status, 0);
}

TEST_F(Fensum, FilesOver4GiB) {
  // Holes read fast from memory; some disk file systems take many seconds for 4 GiB of them.
  TempTree tree("/dev/shm");
  // The count passes 32 bits: 4294967301 would wrap to 5 in a 32-bit counter.
  const std::uint64_t size = (4ull << 30) + 5;
  tree.write_sparse("sparse", size, "tail!");
  tree.set_mtime("sparse", utc_time(1992, 7, 25, 14, 5, 36));
  // Zeros, then "tail!": zlib's CRC-32 of these bytes, and CRC-16/ARC, which zeros leave at zero.
  constexpr std::uint32_t crc32_of_file = 0xFC2DB390;
  RunOptions in_tree;
  in_tree.directory = tree.path();
  // Goes straight to run_program, so this large file is read in one run rather than the two that
  // fensum() makes.
  const ProgramRun run = run_program(fensum_path(), {"fensum", "sparse"}, in_tree);
  // The CRC-16 can be computed from the tail alone, but CRC-32 starts from all ones, so the
  // leading zeros change it and the full value has to be given as a constant.
  EXPECT_EQ(run.out, echo("SPARSE  ") + tree / "sparse" + "\n4294967301 Bytes Processed\n" +
                         "4294967301  7-25-92  2:05:36p     16-bit CRC = " + hex(crc16_arc("tail!"), 4) +
                         "   32-bit CRC = " + hex(crc32_of_file, 8) + "\n\n");
}

}  // namespace
