// Pairing and verdicts on pairs of small reports: what fensum-compare prints for each, and the
// status it ends with.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "compare/aliases.h"
#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/tests/bounded_listing.h"
#include "compare/tests/fragments.h"

namespace {

// Checks the comparison of two checksum reports, from report text in to printed lines and exit
// status out. Table rows go through expect_cases to compared, which parses both texts, finds each
// report's root, compares, prints and takes the status, in that order, because paths pair by what
// is left of them below the roots. The same input then goes through bounded_listing, whose text
// and status have to be equal, so one row holds both comparisons to one answer. Tests that need
// another step in between, such as excludes, tab-separated lines or timing, call the steps
// themselves. Report texts are put together from small fragments in which one number stands for a
// file's contents, so equal numbers mean equal files.
Report read(const std::string& text) {
  Report report;
  const auto failure = read_report_text(text, report);
  // An EXPECT, since gtest's ASSERT macros can only be used in functions that return void. The
  // streamed text is evaluated only when the check fails, so failure is dereferenced only when it
  // holds something.
  EXPECT_FALSE(failure) << failure->line << ": " << failure->message;
  return report;
}

// What a user would see of one comparison: the printed lines and the exit status. The status
// starts at -1, which no case expects, so a result that was never filled in cannot pass for a real
// one.
struct Compared {
  std::string out;
  int status = -1;
};

// Runs one comparison in memory and holds the bounded one to the same result. A root left as
// nullopt is worked out by find_roots from the report; one that is given is used as the top of
// that side's paths. A root that does not fit ends the run early with status 2 and the problem as
// the only output.
Compared compared(const std::string& text_a, const std::string& text_b, const CompareOptions& options = {},
                  std::optional<std::string_view> given_a = std::nullopt,
                  std::optional<std::string_view> given_b = std::nullopt) {
  // Neither report is const: find_roots returns nothing but a problem, so the root it finds has to
  // travel in the report to compare_reports.
  Report a = read(text_a), b = read(text_b);
  // A's root is settled before B's, so where both are wrong only A's problem is told. The bounded
  // comparison has to keep that order too, or its text would differ.
  if (auto problem = find_roots(a, given_a)) {
    EXPECT_EQ(bounded_listing(text_a, text_b, options, given_a, given_b, 200).out, "root A: " + *problem);
    // No newline follows the problem, unlike the lines of a listing, so tests that expect it
    // compare against the bare text.
    return {"root A: " + *problem, 2};
  }
  if (auto problem = find_roots(b, given_b)) {
    EXPECT_EQ(bounded_listing(text_a, text_b, options, given_a, given_b, 200).out, "root B: " + *problem);
    return {"root B: " + *problem, 2};
  }
  const auto listing = [&](const CompareOptions& asked) {
    const Comparison comparison = compare_reports(a, b, asked);
    Compared result;
    // A difference is turned into text with both reports and the options at hand, because the line
    // shows paths of either side and, under a stamp offset, A's stamp moved to B's clock.
    for (const Difference& d : comparison.differences) result.out += difference_line(d, a, b, asked) + "\n";
    result.out += summary_line(comparison.counts) + "\n";
    result.status = comparison_status(comparison, asked);
    return result;
  };
  const Compared result = listing(options);
  // The bounded comparison gives the same answer, spilling at every few entries or not at all.
  for (const std::size_t bound : {std::size_t{200}, std::size_t{1} << 24}) {
    // The roots are passed again as they were given, not as found above, because bounded_listing
    // starts from the texts and does its own reading and root finding.
    const BoundedListing bounded = bounded_listing(text_a, text_b, options, given_a, given_b, bound);
    EXPECT_EQ(bounded.out, result.out) << "bound " << bound;
    EXPECT_EQ(bounded.status, result.status) << "bound " << bound;
  }
  return result;
}

// One row of a table: two report texts, the options, and the exact output and status expected. The
// name is only used to label a failure.
struct Case {
  const char* name;
  std::string a, b;
  CompareOptions options;
  std::string expected;
  int status;
};

// What each pair of reports compares as, and the status it ends with.
void expect_cases(const std::vector<Case>& cases) {
  // The checks do not stop the test, so one run shows every row that fails, each under its name.
  for (const Case& c : cases) {
    const Compared result = compared(c.a, c.b, c.options);
    EXPECT_EQ(result.out, c.expected) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
}

// Two openings of a run that differ in the checker's banner. Paths of a report opened with HEAD_D
// pair without regard to case; between two HEAD reports with POSIX paths, case counts.
const std::string HEAD = run_head(), HEAD_D = run_head(FENSUMD_BANNER);
const std::string TREE = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n";
// The closing lines of a fensum-tree run. The count is of entries listed, so a file that two DIRs
// both name counts twice: a, sub/x and sub/x again make 3.
std::string TREE_END(int items) { return "\nEnd of the report... " + std::to_string(items) + " items\n\n"; }
// One readable file's entry, with everything about its contents derived from crc. For 1 that is
// size 10 + 1 % 7 = 11, 16-bit CRC 0001 and 32-bit CRC 00000001. Sizes repeat every 7 (1 and 8
// both give 11), but the CRCs still tell such files apart. Expected lines quote these numbers, so
// a change of the formula changes them as well.
std::string file(std::string_view path, std::uint32_t crc = 0x11111111, std::string_view stamp = " 7-25-92  2:05:36p") {
  return block(path, 10 + crc % 7, static_cast<std::uint16_t>(crc), crc, stamp);
}
const std::string SAME_TAIL = " same\n";

// Covers the verdicts one by one and the status each leads to. Differences in contents, files on
// one side only, renames and unreadable files give 1; a stamp alone gives 0 unless stamps_count is
// set.
TEST(Pairing, VerdictsAndStatus) {
  // The shared directory of these three paths is /data, so they pair as a, SUB/b and Summer
  // Holiday.jpeg. The third is there for its alias, SUMMER~1.JPE.
  const std::string tree = HEAD + file("/data/a", 1) + file("/data/SUB/b", 2) + file("/data/Summer Holiday.jpeg", 3);
  // Years in a stamp count from 1900: 126 is 2026 and 100 is 2000. An offset is added to A's stamp
  // before the two are compared: 12-31-99 11:30:00p plus 2 hours is 1-01-100 1:30:00a, and 3-01-96
  // 12:30:00a less 1 hour is 2-29-96 11:30:00p, as 1996 is a leap year. A file is called renamed
  // only if its contents occur once on each side and are not empty; otherwise it is listed as
  // missing on one side and new on the other. Where keys are folded, paths spelt alike pair before
  // those that differ in case.
  const std::vector<Case> cases = {
      {"same tree under other roots, LF against CR LF",
       tree,
       crlf(HEAD + file("/mnt/copy/data/a", 1) + file("/mnt/copy/data/SUB/b", 2) +
            file("/mnt/copy/data/Summer Holiday.jpeg", 3)),
       {},
       "3" + SAME_TAIL,
       0},
      {"the same tree from fensumd on Windows: case, drive paths and aliases",
       tree,
       crlf(HEAD_D + file("E:\\DATA\\A", 1) + file("E:\\DATA\\SUB\\B", 2) + file("E:\\DATA\\SUMMER~1.JPE", 3)),
       {},
       "3" + SAME_TAIL,
       0},
      {"each kind of difference, in path order",
       tree + HEAD + file("/data/gone", 4) + file("/data/touched", 5),
       HEAD + file("/x/a", 6) + file("/x/SUB/c", 2) + file("/x/new", 7) + file("/x/touched", 5, "12-22-126  6:31:50a") +
           file("/x/Summer Holiday.jpeg", 3),
       {},
       "a: contents differ: size 11 -> 16, 16-bit CRC 0001 -> 0006, 32-bit CRC 00000001 -> 00000006\n"
       "gone: only in A\nnew: only in B\nSUB/b: renamed in B to SUB/c\ntouched: stamp only: 1992-07-25 14:05:36 -> "
       "2026-12-22 06:31:50\n1 same, 1 contents differ, 1 stamp only, 1 only in A, 1 only in B, 1 renamed\n",
       1},
      {"differences in the checkers' name order: letters as upper case, so '_' after them",
       HEAD + file("/d/keep", 1),
       HEAD + file("/d/keep", 1) + file("/d/A_B", 2) + file("/d/Ab", 3) + file("/d/AAB", 4),
       {},
       "AAB: only in B\nAb: only in B\nA_B: only in B\n"
       "1 same, 3 only in B\n",
       1},
      {"a stamp alone does not change the status",
       HEAD + file("/d/a", 1),
       HEAD + file("/d/a", 1, " 7-25-92  3:05:36p"),
       {},
       "a: stamp only: 1992-07-25 14:05:36 -> 1992-07-25 15:05:36\n"
       "1 stamp only\n",
       0},
      {"--stamps makes it a difference",
       HEAD + file("/d/a", 1),
       HEAD + file("/d/a", 1, " 7-25-92  3:05:36p"),
       {.stamps_count = true},
       "a: stamp only: 1992-07-25 14:05:36 -> 1992-07-25 15:05:36\n"
       "1 stamp only\n",
       1},
      {"--ignore-stamps leaves it out",
       HEAD + file("/d/a", 1),
       HEAD + file("/d/a", 1, " 7-25-92  3:05:36p"),
       {.ignore_stamps = true},
       "1" + SAME_TAIL,
       0},
      {"--stamp-offset across midnight, the month and the century",
       HEAD + file("/d/a", 1, "12-31-99 11:30:00p"),
       HEAD + file("/d/a", 1, " 1-01-100  1:30:00a"),
       {.stamp_offset_hours = 2},
       "1" + SAME_TAIL,
       0},
      {"--stamp-offset the other way",
       HEAD + file("/d/a", 1, " 3-01-96 12:30:00a"),
       HEAD + file("/d/a", 1, " 2-29-96 11:30:00p"),
       {.stamps_count = true, .stamp_offset_hours = -1},
       "1" + SAME_TAIL,
       0},
      {"--stamp-offset never matches a cleared stamp",
       HEAD + file("/d/a", 1, " 0-00-80 12:00:00a"),
       HEAD + file("/d/a", 1, " 0-00-80  1:00:00a"),
       {.stamp_offset_hours = 1},
       "a: stamp only: 1980-00-00 00:00:00 -> 1980-00-00 01:00:00\n"
       "1 stamp only\n",
       0},
      {"case counts between two fensum reports on POSIX",
       HEAD + file("/d/x/a", 1) + file("/d/x/B", 2),
       HEAD + file("/e/x/A", 1) + file("/e/x/B", 2),
       {},
       "a: renamed in B to A\n1 same, 1 renamed\n",
       1},
      {"folded keys prefer the file spelt alike",
       HEAD + file("/d/a", 1) + file("/d/A", 2),
       HEAD_D + file("/d/A", 2),
       {},
       "a: only in A\n1 same, 1 only in A\n",
       1},
      {"case twins against a case-blind side: paths spelt alike pair first",
       HEAD + file("/d/k/X.h", 1) + file("/d/k/x.h", 2) + file("/d/k/Y.h", 3) + file("/d/k/y.h", 4),
       HEAD + file("C:\\d\\k\\X.h", 1) + file("C:\\d\\k\\x.h", 2) + file("C:\\d\\k\\y.h", 4),
       {},
       "Y.h: only in A\n3 same, 1 only in A\n",
       1},
      {"no rename where the contents are not unique, nor for empty files",
       HEAD + file("/d/k/a", 1) + file("/d/k/b", 1) + block("/d/k/e", 0, 0, 0),
       HEAD + file("/d/k/c", 1) + file("/d/k/d", 1) + block("/d/k/f", 0, 0, 0),
       {},
       "a: only in A\nb: only in A\nc: only in B\nd: only in B\ne: only in A\nf: only in B\n"
       "3 only in A, 3 only in B\n",
       1},
      {"two aliases of alike files in one directory both pair",
       HEAD + file("/d/long name one.txt", 1) + file("/d/long name two.txt", 1),
       HEAD_D + file("/d/LONGNA~1.TXT", 1) + file("/d/LONGNA~2.TXT", 1),
       {},
       "2" + SAME_TAIL,
       0},
      {"an alias in another directory is a rename",
       HEAD + file("/d/x/long name.txt", 1) + file("/d/x/g", 4) + file("/d/y/f", 2),
       HEAD_D + file("/d/X/G", 4) + file("/d/Y/LONGNA~1.TXT", 1) + file("/d/Y/F", 2),
       {},
       "x/long name.txt: renamed in B to Y/LONGNA~1.TXT\n2 same, 1 renamed\n",
       1},
      {"unreadable on either side, with the line its report gave",
       HEAD + file("/d/a", 1) + "\nCan't open the file... /d/b\n\n" + file("/d/c", 3) +
           block("/d/grew", 9, 1, 1, " 7-25-92  2:05:36p", 12),
       HEAD_D + "\n5 Can't open the file... /d/A\n\n\n32 Can't open the file... /d/B\n\n" + file("/d/c", 3) +
           "\n30 Can't read the file... /d/GREW\n\n" + "\n5 Can't open the file... /d/NEW\n\n",
       {},
       "a: unreadable in B: 5 Can't open the file... /d/A\n"
       "b: unreadable in A: Can't open the file... /d/b; in B: 32 Can't open the file... /d/B\n"
       "grew: unreadable in A: 12 Bytes Processed of a size of 9; in B: 30 Can't read the file... /d/GREW\nNEW: only "
       "in B, unreadable: 5 Can't open the file... /d/NEW\n1 same, 1 only in B, 3 unreadable\n",
       1},
      {"a later run supersedes what an earlier one said of a file",
       HEAD + file("/d/a", 1) + file("/d/b", 2) + HEAD + file("/d/a", 3),
       HEAD + file("/d/a", 3) + file("/d/b", 2),
       {},
       "2" + SAME_TAIL,
       0},
      {"dot components pair with the plain path",
       HEAD + file("/d/sub/../a", 1) + file("/d/./b", 2),
       HEAD + file("/e/a", 1) + file("/e/b", 2),
       {},
       "2" + SAME_TAIL,
       0},
      {"an empty side",
       run_head(FENSUM_BANNER, "X") + "X Not found\n\n",
       HEAD + file("/d/a", 1),
       {},
       "a: only in B\n1 only in B\n",
       1},
      {"control characters in a crafted path are not printed",
       HEAD + file("/d/a\x1b[2J", 1),
       HEAD + file("/d/b", 2),
       {},
       "a?[2J: only in A\nb: only in B\n"
       "1 only in A, 1 only in B\n",
       1},
  };
  expect_cases(cases);
}

// A report made on DOS shows long names by their aliases: each pairs with the long name of its
// directory that could have it, directories too, and by contents only where several could.
TEST(Pairing, AliasesPairWithTheLongNamesThatCouldHaveThem) {
  // A file directly in /t keeps the derived root at /t. Without it, the files of the first case
  // would share /t/extensions on one side and /t/EXTENS~1 on the other, and the directory whose
  // alias is being tested would vanish into the root.
  const std::string top = file("/t/top", 9);
  // An alias with just one long name that could have it pairs whatever the contents, so a damaged
  // file shows as contents that differ and not as one file lost and one new. With several
  // candidates the contents decide. For directories that means their files: A.TXT in LONGDI~2 has
  // contents 1, as a.txt in Long Directory One has, so those two pair; DEEPFI~1.TXT then falls to
  // Deep File.txt, and its 5 against 3 is reported as damage. An alias that no long name there
  // could have is left to the search for renames.
  const std::vector<Case> cases = {
      {"directories shown by aliases, at two levels",
       HEAD + top + file("/t/extensions/shape.h", 1) + file("/t/extensions/deep dir/x.c", 2),
       HEAD_D + top + file("/t/EXTENS~1/SHAPE.H", 1) + file("/t/EXTENS~1/DEEPDI~1/X.C", 2),
       {},
       "3" + SAME_TAIL,
       0},
      {"a damaged file below a directory alias, and one shown by its alias",
       HEAD + top + file("/t/extensions/shape.h", 1) + file("/t/deep one.bin", 2),
       HEAD_D + top + file("/t/EXTENS~1/SHAPE.H", 3) + file("/t/DEEPON~1.BIN", 4),
       {},
       "deep one.bin: contents differ: size 12 -> 14, 16-bit CRC 0002 -> 0004, 32-bit CRC 00000002 -> 00000004\n"
       "extensions/shape.h: contents differ: size 11 -> 13, 16-bit CRC 0001 -> 0003, 32-bit CRC 00000001 -> "
       "00000003\n1 same, 2 contents differ\n",
       1},
      {"the DOS report as A",
       HEAD_D + top + file("/t/EXTENS~1/SHAPE.H", 3) + file("/t/DEEPON~1.BIN", 2),
       HEAD + top + file("/t/extensions/shape.h", 1) + file("/t/deep one.bin", 2),
       {},
       "EXTENS~1/SHAPE.H: contents differ: size 13 -> 11, 16-bit CRC 0003 -> 0001, 32-bit CRC 00000003 -> "
       "00000001\n2 same, 1 contents differ\n",
       1},
      {"dot-files and extensions with characters that an alias leaves out or underscores",
       HEAD + top + file("/t/.bashrc", 1) + file("/t/notes.c++", 2) + file("/t/data.t+t", 3) +
           file("/t/SUB/.hidden", 4) + file("/t/a b+c.txt", 5),
       HEAD_D + top + file("/t/BASHRC~1", 1) + file("/t/NOTES~1.C", 2) + file("/t/DATA~1.T_T", 3) +
           file("/t/SUB/HIDDEN~1", 4) + file("/t/AB_C~1.TXT", 5),
       {},
       "6" + SAME_TAIL,
       0},
      {"contents swapped between two aliased files are two damaged files",
       HEAD + top + file("/t/Summer Holiday.jpeg", 1) + file("/t/Winter Holiday.jpeg", 2),
       HEAD_D + top + file("/t/SUMMER~1.JPE", 2) + file("/t/WINTER~1.JPE", 1),
       {},
       "Summer Holiday.jpeg: contents differ: size 11 -> 12, 16-bit CRC 0001 -> 0002, 32-bit CRC 00000001 -> "
       "00000002\n"
       "Winter Holiday.jpeg: contents differ: size 12 -> 11, 16-bit CRC 0002 -> 0001, 32-bit CRC 00000002 -> "
       "00000001\n1 same, 2 contents differ\n",
       1},
      {"aliases that Wine and Windows make from a hash",
       HEAD + top + file("/t/Summer Holiday.jpeg", 1) + file("/t/Winter Holiday.jpeg", 2),
       HEAD_D + top + file("/t/SUMM~FRB.JPE", 2) + file("/t/WI3F2A~1.JPE", 1),
       {},
       "Summer Holiday.jpeg: contents differ: size 11 -> 12, 16-bit CRC 0001 -> 0002, 32-bit CRC 00000001 -> "
       "00000002\n"
       "Winter Holiday.jpeg: contents differ: size 12 -> 11, 16-bit CRC 0002 -> 0001, 32-bit CRC 00000002 -> "
       "00000001\n1 same, 2 contents differ\n",
       1},
      {"aliases that two tools made apart (invalid characters left out, or '_'), by contents",
       HEAD_D + top + file("/t/NOTES~1.C", 1) + file("/t/DATA~1.TT", 2) + file("/t/PLUS~1.C", 3),
       HEAD_D + top + file("/t/NOTES~1.C__", 1) + file("/t/DATA~1.T_T", 2) + file("/t/PLUS~1.C__", 4),
       {},
       "PLUS~1.C: only in A\nPLUS~1.C__: only in B\n3 same, 1 only in A, 1 only in B\n",
       1},
      {"where several long names could have an alias, its contents choose",
       HEAD + top + file("/t/long name one.txt", 1) + file("/t/long name two.txt", 2),
       HEAD_D + top + file("/t/LONGNA~1.TXT", 2) + file("/t/LONGNA~2.TXT", 1),
       {},
       "3" + SAME_TAIL,
       0},
      {"directories that could have one alias are told apart by their files",
       HEAD + top + file("/t/Long Directory One/a.txt", 1) + file("/t/Long Directory One/Deep File.txt", 3) +
           file("/t/Long Directory Two/a.txt", 2),
       HEAD_D + top + file("/t/LONGDI~1/A.TXT", 2) + file("/t/LONGDI~2/A.TXT", 1) + file("/t/LONGDI~2/DEEPFI~1.TXT", 5),
       {},
       "Long Directory One/Deep File.txt: contents differ: size 13 -> 15, 16-bit CRC 0003 -> 0005, 32-bit CRC "
       "00000003 -> 00000005\n3 same, 1 contents differ\n",
       1},
      {"an alias that the long name could not have is a rename",
       HEAD + top + file("/t/alpha beta.txt", 1) + file("/t/longer dir/x", 2),
       HEAD_D + top + file("/t/GAMMA~1.TXT", 1) + file("/t/OTHERD~1/X", 2),
       {},
       "alpha beta.txt: renamed in B to GAMMA~1.TXT\nlonger dir/x: renamed in B to OTHERD~1/X\n1 same, 2 renamed\n",
       1},
  };
  expect_cases(cases);
}

// Differences whose paths fold alike come in the order of their spelling, whatever order the
// tables that found them hand them out in.
TEST(Pairing, TiesInTheOrderOfTheirSpelling) {
  // B's paths begin with a drive, so keys are folded and Q0 and q0 sort as equals. Only the
  // spelling can then order them, with Q before q by byte value.
  std::string a = HEAD, b = HEAD, expected;
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    // Each of the 16 files has a number of its own from 100 to 115, so every rename is certain.
    // Sizes do repeat, as 100 and 107 both give 12, and the CRCs keep those files apart.
    a += file("/d/k/Q" + n, 100 + 2 * i) + file("/d/k/q" + n, 101 + 2 * i);
    b += file("C:\\d\\k\\R" + n, 100 + 2 * i) + file("C:\\d\\k\\r" + n, 101 + 2 * i);
    // Expected lines are gathered in the order they have to appear: by digit first, then upper
    // case before lower.
    expected += "Q" + n + ": renamed in B to R" + n + "\nq" + n + ": renamed in B to r" + n + "\n";
  }
  const Compared result = compared(a, b);
  EXPECT_EQ(result.out, expected + "16 renamed\n");
}

// Tests the name rules by themselves, without reports. could_have_alias sets a long name against
// an alias, looks_like_alias judges the form of one name, and aliases_could_agree sets two aliases
// against each other.
TEST(Pairing, LongNamesThatCouldHaveAnAlias) {
  // The part before the dot has room for 8 characters with its tail, and the name has to fill it
  // as far as it goes: "deep one" gives DEEPON~1, or DEEPO~12 with two digits, but never DEEPO~1.
  // A space and every dot but the last drop out, a leading dot starts no extension, and the
  // extension is cut to three characters, so jpeg becomes JPE. A + may be dropped or become an
  // underscore. Hashed forms are compared by the letters they keep: four in SUMM~FRB, two in
  // SU1A2B~1.
  const struct {
    const char *name, *alias;
    bool could;
  } cases[] = {
      {"extensions", "EXTENS~1", true},
      {"Extensions", "extens~1", true},
      {"extensions", "EXTENT~1", false},
      {"deep one.bin", "DEEPON~1.BIN", true},
      {"deep one.bin", "DEEPON~1.BIM", false},
      {"deep one.bin", "DEEPO~12.BIN", true},
      {"deep one.bin", "DEEPO~1.BIN", false},
      {".bashrc", "BASHRC~1", true},
      {".bashrc", "BASHRC~1.BAS", false},
      {"a.b.c.txt", "ABC~1.TXT", true},
      {"notes.c++", "NOTES~1.C", true},
      {"notes.c++", "NOTES~1.C__", true},
      {"x.jpeg", "X~1.JPE", true},
      {"x.jpeg", "X~1.JPEG", false},
      {"ab", "AB~1", true},
      {"ab", "A~1", false},
      {"Summer Holiday.jpeg", "SUMM~FRB.JPE", true},
      {"Winter Holiday.jpeg", "SUMM~FRB.JPE", false},
      {"Summer Holiday.jpeg", "SU1A2B~1.JPE", true},
      {"Winter Holiday.jpeg", "SU1A2B~1.JPE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(could_have_alias(c.name, c.alias), c.could) << c.name << " " << c.alias;
  // Case matters for the form of an alias, though not when one is matched to a long name: extens~1
  // is accepted for Extensions in the table above, while Extens~1 does not look like an alias at
  // all.
  EXPECT_TRUE(looks_like_alias("EXTENS~1"));
  EXPECT_FALSE(looks_like_alias("Extens~1"));
  // Two aliases can stand for one file if they differ only by underscores put in for characters
  // that the other leaves out. The number after the tilde, the other letters of the stem and those
  // of the extension still have to be the same, as the refusals below show.
  EXPECT_TRUE(aliases_could_agree("NOTES~1.C", "NOTES~1.C__"));
  EXPECT_TRUE(aliases_could_agree("ABC~1.TXT", "A_B_C~1.TXT"));
  EXPECT_TRUE(aliases_could_agree("DATA~1.TT", "data~1.t_t"));
  EXPECT_FALSE(aliases_could_agree("NOTES~1.C", "NOTES~2.C__"));
  EXPECT_FALSE(aliases_could_agree("NOTES~1.C", "NOTED~1.C"));
  EXPECT_FALSE(aliases_could_agree("NOTES~1.C", "NOTES~1.H"));
  // The form fails if nothing follows the tilde, if the tail holds a character such as a hyphen,
  // or if the part before any dot is over 8 characters long: ABCDEFG~1 has 9.
  EXPECT_FALSE(looks_like_alias("A~"));
  EXPECT_FALSE(looks_like_alias("A~B-"));
  EXPECT_FALSE(looks_like_alias("ABCDEFG~1"));
}

// A report is anything a user hands over: every name and message it prints is shown as fensum and
// fensumd show names, in each place a line can quote one.
TEST(Pairing, NamesAreShownAsTheCheckersShowThem) {
  const struct {
    const char* what;
    // The name goes into the reports as raw bytes, and shown is what has to come out. One question
    // mark replaces a whole character, so the three bytes of U+202E give a single one, while bytes
    // of a broken sequence are judged one by one. The NUL row gives its length, because a string
    // built from the bare literal would end before the NUL.
    std::string name, shown;
  } cases[] = {
      {"an escape sequence", "\x1b[2J", "?[2J"},
      {"a NUL", std::string("\0", 1), "?"},
      {"U+202E, right-to-left override", "\xE2\x80\xAE", "?"},
      {"U+2028, line separator", "\xE2\x80\xA8", "?"},
      {"U+009B, the C1 control sequence introducer", "\xC2\x9B", "?"},
      {"a raw byte 0x9B outside UTF-8", "\x9B", "?"},
      {"a raw byte 0xFF outside UTF-8, kept", "\xFF", "\xFF"},
      {"a cut-short sequence: its lead byte is kept", "\xE2\x80", "\xE2?"},
      {"UTF-8 letters, kept", "caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // Paths sort a..., moved, u...: one only in A, one renamed to a name of B, one unreadable in A.
    const std::string a = HEAD + file("/d/a" + c.name + ".txt", 1) + file("/d/moved", 2) +
                          "\nCan't open the file... /d/u" + c.name + ".txt\n\n";
    // Contents 2 match "moved" in A, so the odd name is printed as the target of a rename. The u
    // file is readable here, so the line about it carries A's message, which quotes the name a
    // second time.
    const std::string b = HEAD + file("/e/b" + c.name + ".txt", 2) + file("/e/u" + c.name + ".txt", 3);
    const Compared result = compared(a, b);
    // The expected text has the shown form in five places: a path of one side, the new name of a
    // rename, the path of an unreadable file, and the name inside its message. The raw form may
    // not turn up in any of them.
    EXPECT_EQ(result.out, "a" + c.shown + ".txt: only in A\nmoved: renamed in B to b" + c.shown + ".txt\nu" + c.shown +
                              ".txt: unreadable in A: Can't open the file... /d/u" + c.shown +
                              ".txt\n1 only in A, 1 renamed, 1 unreadable\n")
        << c.what;
    EXPECT_EQ(result.status, 1) << c.what;
  }
}

// Tests how the top of each side's paths is chosen, both when it is derived from the report and
// when it is given. Pairing works on what remains below it, so a root that is one level off turns
// equal trees into differences.
TEST(Pairing, Roots) {
  // The shared directory is /data/x here and /copy in the other report. What remains is a and y/b
  // on both sides.
  const std::string a = HEAD + file("/data/x/a", 1) + file("/data/x/y/b", 2);
  const std::string b = HEAD + file("/copy/a", 1) + file("/copy/y/b", 2);
  EXPECT_EQ(compared(a, b).out, "2" + SAME_TAIL);
  // A root may end in a slash or not; both forms are used here and give the same result as the
  // derived roots.
  EXPECT_EQ(compared(a, b, {}, "/data/x", "/copy/").out, "2" + SAME_TAIL);
  // A root given higher up keeps more of each path.
  EXPECT_EQ(compared(a, b, {}, "/data").status, 1);
  // A root that the paths do not lie below is refused with the first such path named, and nothing
  // is compared. The words "root A: " are put in front by compared.
  EXPECT_EQ(compared(a, b, {}, "/other").out, "root A: 6: /data/x/a is not below /other");
  // Only whole components make a root: /data/xa is not below /data/x.
  EXPECT_EQ(
      compared(HEAD + file("/data/xa/a", 1) + file("/data/xb/b", 2), HEAD + file("/c/xa/a", 1) + file("/c/xb/b", 2))
          .out,
      "2" + SAME_TAIL);
  // Drive syntax: any case, either separator.
  EXPECT_EQ(compared(HEAD + file("E:\\WORK\\A", 1), HEAD_D + file("D:\\A", 1), {}, "e:/work", "d:\\").out,
            "1" + SAME_TAIL);
  // A file where the other side has a directory of that name.
  EXPECT_EQ(compared(HEAD + file("/d/a", 1) + file("/d/b", 2), HEAD + file("/e/a/b", 3) + file("/e/b", 2)).out,
            "a: only in A\na/b: only in B\n"
            "1 same, 1 only in A, 1 only in B\n");
}

}  // namespace

namespace {

// Builds the expected last line from counts. Counts of zero are left out of the text, so
// summary(1, 0, 0, 0, 0, 0) gives "1 same". It uses summary_line itself, so rows that call it
// check the numbers, and the wording is checked by rows that spell the line out. All six
// parameters are ints, so the compiler will not notice two in the wrong order.
std::string summary(int same, int contents, int only_a, int only_b, int renamed, int ambiguous) {
  Counts counts;
  counts.same = same;
  counts.contents = contents;
  counts.only_a = only_a;
  counts.only_b = only_b;
  counts.renamed = renamed;
  counts.ambiguous = ambiguous;
  return summary_line(counts) + "\n";
}

// Two files of one run shown as one path (case twins of a directory typed twice, names that differ
// only in controls) are never taken as one file: the corrupted twin cannot hide.
TEST(Pairing, TwoFilesShownAsOnePath) {
  // The pattern is relative, so the root is the directory above FOO and the paths keep it:
  // FOO/x.txt, not x.txt.
  const std::string FOO = run_head(FENSUM_BANNER, "FOO/*");
  // The same pattern stands twice in the head, and the lone newline between the entries parts the
  // answer to the first from the answer to the second. Both answers show /d/FOO/x.txt, with
  // contents 1 and then 2. The file y, shown once, pairs as usual and proves that only the doubled
  // path is held back.
  const std::string twins = run_head(FENSUM_BANNER, "FOO/*  FOO/*") + file("/d/FOO/x.txt", 1) + "\n" +
                            file("/d/FOO/x.txt", 2) + file("/d/FOO/y", 3);
  // Whether a repeated path is one file depends on how it came about. Two different patterns,
  // *.txt and x.*, can both find x.txt, so equal entries there are one file. The same pattern
  // typed twice, or one answer that shows a path twice, means two files even if their contents
  // agree. Such a path counts once as ambiguous, however many files are behind it, is not counted
  // as same or missing too, and makes the status 1. Only entries of one run are set against each
  // other: a later run simply replaces what it names again.
  const std::vector<Case> cases = {
      {"twins in A, one of them in B",
       twins,
       FOO + file("/e/FOO/x.txt", 1) + file("/e/FOO/y", 3),
       {},
       "FOO/x.txt: ambiguous: 2 files shown as this path in A\n" + summary(1, 0, 0, 0, 0, 1),
       1},
      {"twins in B only, under no path of A",
       FOO + file("/e/FOO/y", 3),
       twins,
       {},
       "FOO/x.txt: ambiguous: 2 files shown as this path in B\n" + summary(1, 0, 0, 0, 0, 1),
       1},
      {"twins on both sides",
       twins,
       twins,
       {},
       "FOO/x.txt: ambiguous: 2 files shown as this path in A, 2 files shown as this path in B\n" +
           summary(1, 0, 0, 0, 0, 1),
       1},
      {"the same file named twice, by two patterns, is one file",
       run_head(FENSUM_BANNER, "*.txt  x.*") + file("/d/x.txt", 1) + "\n" + file("/d/x.txt", 1),
       HEAD + file("/e/x.txt", 1),
       {},
       summary(1, 0, 0, 0, 0, 0),
       0},
      {"twins that agree: a directory typed twice, found without regard to case (Foo/, foo/)",
       run_head(FENSUM_BANNER, "FOO/*  FOO/*") + file("/d/FOO/x.txt", 1) + "\n" + file("/d/FOO/x.txt", 1),
       FOO + file("/e/FOO/x.txt", 1),
       {},
       "FOO/x.txt: ambiguous: 2 files shown as this path in A\n" + summary(0, 0, 0, 0, 0, 1),
       1},
      {"twins that agree: names with different controls, in one answer",
       HEAD + file("/d/a?", 1) + file("/d/a?", 1),
       HEAD + file("/e/a?", 1),
       {},
       "a?: ambiguous: 2 files shown as this path in A\n" + summary(0, 0, 0, 0, 0, 1),
       1},
      {"twins that agree: names with controls, each typed, in two answers",
       run_head(FENSUM_BANNER, "a?  a?") + file("/d/a?", 1) + "\n" + file("/d/a?", 1),
       HEAD + file("/e/a?", 1),
       {},
       "a?: ambiguous: 2 files shown as this path in A\n" + summary(0, 0, 0, 0, 0, 1),
       1},
      {"four twins at two levels, three of them lost",
       run_head(FENSUM_BANNER, "D?/*") + file("/d/D?/a?", 1) + file("/d/D?/a?", 1) + file("/d/D?/a?", 1) +
           file("/d/D?/a?", 1),
       run_head(FENSUM_BANNER, "D?/*") + file("/e/D?/a?", 1),
       {},
       "D?/a?: ambiguous: 4 files shown as this path in A\n" + summary(0, 0, 0, 0, 0, 1),
       1},
      {"twins of two DIRs of one fensum-tree run, shown alike, against a copy of their parent with one",
       run_head(TREE, "/o/D?/  /o/D?/") + file("/o/D?/x", 1) + "\n" + file("/o/D?/x", 1) + TREE_END(2),
       run_head(TREE, "/c/") + file("/c/D?/x", 1) + TREE_END(1),
       {},
       "D?/x: ambiguous: 2 files shown as this path in A\n" + summary(0, 0, 0, 0, 0, 1),
       1},
      {"one DIR of fensum-tree's below another: its files named twice",
       run_head(TREE, "/o/  /o/sub/") + file("/o/a", 1) + file("/o/sub/x", 2) + "\n" + file("/o/sub/x", 2) +
           TREE_END(3),
       run_head(TREE, "/c/") + file("/c/a", 1) + file("/c/sub/x", 2) + TREE_END(2),
       {},
       summary(2, 0, 0, 0, 0, 0),
       0},
      {"a later run replaces the twins of an earlier one",
       twins + FOO + file("/d/FOO/x.txt", 1),
       FOO + file("/e/FOO/x.txt", 1) + file("/e/FOO/y", 3),
       {},
       summary(2, 0, 0, 0, 0, 0),
       0},
      {"twins of fensumd's case-blind paths pair by spelling first",
       HEAD_D + file("/d/A.TXT", 1) + file("/d/a.txt", 2),
       HEAD_D + file("/e/A.TXT", 1),
       {},
       "a.txt: only in A\n" + summary(1, 0, 1, 0, 0, 0),
       1},
  };
  expect_cases(cases);
}

// The root of a run of relative patterns is the directory it ran in, whatever its files.
TEST(Pairing, RootsOfRunsInTheirDirectories) {
  const std::vector<Case> cases = {
      {"a saved report of 2024 against today's tree, which has 2025 as well",
       run_head(FENSUM_BANNER, "2024/*") + file("/photos/2024/img1", 1) + file("/photos/2024/img2", 2),
       run_head(FENSUM_BANNER, "2024/*  2025/*") + file("/copy/2024/img1", 1) + file("/copy/2024/img2", 2) + "\n" +
           file("/copy/2025/img9", 3),
       {},
       "2025/img9: only in B\n" + summary(2, 0, 0, 1, 0, 0),
       1},
      {"a copy that lost a subdirectory",
       run_head(FENSUM_BANNER, "SUB/*  SUB/DEEP/*") + file("/d/SUB/a", 1) + "\n" + file("/d/SUB/DEEP/b", 2),
       run_head(FENSUM_BANNER, "SUB/*  SUB/DEEP/*") + file("/e/SUB/a", 4) + "SUB/DEEP/* Not found\n\n",
       {},
       "SUB/a: contents differ: size 11 -> 14, 16-bit CRC 0001 -> 0004, 32-bit CRC 00000001 -> 00000004\n"
       "SUB/DEEP/b: only in A\n" +
           summary(0, 1, 1, 0, 0, 0),
       1},
      {"appended runs from different directories: each run's files below its own place",
       HEAD + file("/o/x", 1) + HEAD + file("/o/sub/x", 2),
       HEAD + file("/c/x", 3) + HEAD + file("/c/sub/x", 2),
       {},
       "x: contents differ: size 11 -> 13, 16-bit CRC 0001 -> 0003, 32-bit CRC 00000001 -> 00000003\n" +
           summary(1, 1, 0, 0, 0, 0),
       1},
      {"appended runs of fensumd's from different directories (cd, then fensumd *.*)",
       HEAD_D + file("/O/X", 1) + HEAD_D + file("/O/SUB/X", 2),
       HEAD_D + file("/C/X", 3) + HEAD_D + file("/C/SUB/X", 2),
       {},
       "X: contents differ: size 11 -> 13, 16-bit CRC 0001 -> 0003, 32-bit CRC 00000001 -> 00000003\n" +
           summary(1, 1, 0, 0, 0, 0),
       1},
      {"appended runs from different directories, against one run over the same tree",
       HEAD + file("/o/x", 1) + HEAD + file("/o/sub/x", 2),
       run_head(FENSUM_BANNER, "*  sub/*") + file("/c/x", 1) + "\n" + file("/c/sub/x", 2),
       {},
       summary(2, 0, 0, 0, 0, 0),
       0},
      {"appended runs of sibling directories, against a copy of their parent",
       HEAD + file("/d/one/a", 1) + HEAD + file("/d/two/b", 2),
       run_head(TREE, "/e/") + file("/e/one/a", 1) + file("/e/two/b", 2) + TREE_END(2),
       {},
       summary(2, 0, 0, 0, 0, 0),
       0},
      {"appended fensum-tree runs of sibling DIRs",
       run_head(TREE, "/o/2024/") + file("/o/2024/x", 1) + TREE_END(1) + run_head(TREE, "/o/2025/") +
           file("/o/2025/x", 2) + TREE_END(1),
       run_head(TREE, "/c/2024/  /c/2025/") + file("/c/2024/x", 1) + "\n" + file("/c/2025/x", 5) + TREE_END(2),
       {},
       "2025/x: contents differ: size 12 -> 15, 16-bit CRC 0002 -> 0005, 32-bit CRC 00000002 -> 00000005\n" +
           summary(1, 1, 0, 0, 0, 0),
       1},
      {"a pattern that climbs above it takes the root up",
       run_head(FENSUM_BANNER, "*  ../X/*") + file("/d/w/a", 1) + "\n" + file("/d/w/../X/b", 2),
       run_head(FENSUM_BANNER, "W/*  X/*") + file("/d/W/a", 1) + "\n" + file("/d/X/b", 2),
       {},
       "w/a: renamed in B to W/a\n" + summary(1, 0, 0, 0, 1, 0),
       1},
      {"on Windows: a drive, backslashes, the directory as typed upper-cased",
       crlf(run_head(FENSUM_BANNER, "SUB\\*") + file("E:\\Work\\Data\\SUB\\a", 1)),
       run_head(FENSUM_BANNER, "SUB/*") + file("/mnt/SUB/a", 1),
       {},
       summary(1, 0, 0, 0, 0, 0),
       0},
      {"absolute patterns pair below the directory their paths share",
       run_head(FENSUM_BANNER, "/data/x/*  /data/x/y/*") + file("/data/x/a", 1) + "\n" + file("/data/x/y/b", 2),
       HEAD + file("/copy/a", 1) + file("/copy/y/b", 2),
       {},
       summary(2, 0, 0, 0, 0, 0),
       0},
      {"absolute patterns pair below their directories, whatever they found",
       run_head(FENSUM_BANNER, "/X/*  /X/SUB/DEEP/*") + "/X/* Not found\n\n" + "\n" + file("/X/SUB/DEEP/c", 1),
       run_head(FENSUM_BANNER, "/Y/*  /Y/SUB/DEEP/*") + file("/Y/new", 2) + "\n" + file("/Y/SUB/DEEP/c", 1),
       {},
       "new: only in B\n" + summary(1, 0, 0, 1, 0, 0),
       1},
  };
  expect_cases(cases);
  // A root given as the directory is spelt on disk, where the report shows it upper-cased.
  EXPECT_EQ(
      compared(run_head(FENSUM_BANNER, "SUB/*") + file("/data/SUB/a", 1), HEAD + file("/e/a", 1), {}, "/data/sub").out,
      summary(1, 0, 0, 0, 0, 0));
}

// Clocks of two zones: B's runs the offset ahead, and with --zone-offset an hour more or less as
// well; A's stamp is shown on B's clock, so that no line reads "X -> X".
TEST(Pairing, StampsOfTwoZones) {
  // A's clock reads 14:05:36 in every row that uses this text, and the rows vary only what B
  // shows.
  const std::string a = HEAD + file("/d/a", 1, " 7-25-92  2:05:36p");
  auto b = [](std::string_view stamp) { return HEAD + file("/d/a", 1, stamp); };
  // With an offset of 2 hours, 14:05:36 becomes 16:05:36 on B's clock. Summer time accepts an hour
  // to either side as well, so B may show 15:05:36, 16:05:36 or 17:05:36, while 18:05:36 and an
  // unshifted 14:05:36 are differences. Because stamps_count is set, such a difference also makes
  // the status 1.
  const CompareOptions zone2{.stamps_count = true, .stamp_offset_hours = 2, .summer_time = true};
  const std::string same = "1 same\n";
  const std::string stamp_tail = "1 stamp only\n";
  // The ends of the range of DOS stamps take no part under an offset: 1-01-80 12:00:00a, or a
  // stamp in the last hour of 2107, matches although the shifted value would not. A stamp of
  // 12:00:02a on the first day is compared, and less one hour it is shown as 1979-12-31 23:00:02.
  // Under an offset of 1 without stamps_count, equal clocks are listed as a stamp difference but
  // leave the status at 0.
  const std::vector<Case> cases = {
      {"zone offset, the hours apart", a, b(" 7-25-92  4:05:36p"), zone2, same, 0},
      {"zone offset, an hour less", a, b(" 7-25-92  3:05:36p"), zone2, same, 0},
      {"zone offset, an hour more", a, b(" 7-25-92  5:05:36p"), zone2, same, 0},
      {"zone offset, two hours more", a, b(" 7-25-92  6:05:36p"), zone2,
       "a: stamp only: 1992-07-25 16:05:36 -> 1992-07-25 18:05:36\n" + stamp_tail, 1},
      {"zone offset, the same clock", a, a, zone2,
       "a: stamp only: 1992-07-25 16:05:36 -> 1992-07-25 14:05:36\n" + stamp_tail, 1},
      {"stamp offset, the same clock",
       a,
       a,
       {.stamp_offset_hours = 1},
       "a: stamp only: 1992-07-25 15:05:36 -> 1992-07-25 14:05:36\n" + stamp_tail,
       0},
      {"a cleared stamp is itself under any offset", HEAD + file("/d/a", 1, " 0-00-80 12:00:00a"),
       HEAD + file("/d/a", 1, " 0-00-80 12:00:00a"), zone2, same, 0},
      {"the earliest DOS stamp is not compared under an offset", HEAD + file("/d/a", 1, " 1-01-80 12:00:00a"),
       HEAD + file("/d/a", 1, " 1-01-80 12:00:00a"), zone2, same, 0},
      {"nor the latest, on either side",
       HEAD + file("/d/a", 1, "12-31-207 11:00:00p"),
       HEAD + file("/d/a", 1, "12-31-207 11:59:58p"),
       {.stamps_count = true, .stamp_offset_hours = 3},
       same,
       0},
      {"a stamp a second after the earliest is compared",
       HEAD + file("/d/a", 1, " 1-01-80 12:00:02a"),
       HEAD + file("/d/a", 1, " 1-01-80 12:00:02a"),
       {.stamps_count = true, .stamp_offset_hours = -1},
       "a: stamp only: 1979-12-31 23:00:02 -> 1980-01-01 00:00:02\n" + stamp_tail,
       1},
      {"a rename's stamps on B's clock",
       a,
       HEAD + file("/d/b", 1, " 7-25-92  2:05:36p"),
       {.stamp_offset_hours = -1},
       "a: renamed in B to b, stamp 1992-07-25 13:05:36 -> 1992-07-25 14:05:36\n1 renamed\n",
       1},
  };
  expect_cases(cases);
}

// A directory one side alone has, or that was renamed with all its files, is one line where the
// options ask for it; anything the other side has below it keeps the lines file by file.
TEST(Pairing, WholeDirectories) {
  // The option changes only how differences are listed. The last line goes on counting files, so
  // "gone/: only in A (2 files)" is followed by "2 only in A".
  const CompareOptions whole{.directories = true};
  // A directory becomes one line only if every file below it met the same fate, and then the
  // outermost such directory is named: gone/ stands for gone/a and gone/deeper/b. One paired file,
  // or one that the other side has there, keeps the lines separate. For a rename, each file must
  // keep its path below the directory, as old/sub/b to new/sub/b does; a stamp that differs also
  // keeps the file's own line, since the directory line has no place for it. Directories that
  // differ in case are judged apart: a/ folds up while A/ does not, because A/2 pairs.
  const std::vector<Case> cases = {
      {"a directory B lacks, the outermost one",
       HEAD + file("/d/keep", 1) + file("/d/gone/a", 2) + file("/d/gone/deeper/b", 3), HEAD + file("/e/keep", 1), whole,
       "gone/: only in A (2 files)\n1 same, 2 only in A\n", 1},
      {"B has a file of its own below it", HEAD + file("/d/keep", 1) + file("/d/x/a", 2),
       HEAD + file("/e/keep", 1) + file("/e/x/b", 3), whole,
       "x/a: only in A\nx/b: only in B\n1 same, 1 only in A, 1 only in B\n", 1},
      {"one of its files pairs", HEAD + file("/d/x/a", 2) + file("/d/x/same", 1) + file("/d/y", 1),
       HEAD + file("/e/x/same", 1) + file("/e/y", 1), whole, "x/a: only in A\n2 same, 1 only in A\n", 1},
      {"a directory renamed with its files, and one re-cased",
       HEAD + file("/d/old/a", 2) + file("/d/old/sub/b", 3) + file("/d/Case/c", 4) + file("/d/y", 1),
       HEAD + file("/e/new/a", 2) + file("/e/new/sub/b", 3) + file("/e/case/c", 4) + file("/e/y", 1), whole,
       "Case/: renamed in B to case/ (1 file)\nold/: renamed in B to new/ (2 files)\n1 same, 3 renamed\n", 1},
      {"not all of its files renamed to the same directory",
       HEAD + file("/d/old/a", 2) + file("/d/old/b", 3) + file("/d/y", 1),
       HEAD + file("/e/new/a", 2) + file("/e/other/b", 3) + file("/e/y", 1), whole,
       "old/a: renamed in B to new/a\nold/b: renamed in B to other/b\n1 same, 2 renamed\n", 1},
      {"a directory B alone has, below one that holds a file paired", HEAD + file("/d/x/keep", 1) + file("/d/y", 4),
       HEAD + file("/e/x/keep", 1) + file("/e/x/new/a", 2) + file("/e/x/new/deeper/b", 3) + file("/e/y", 4), whole,
       "x/new/: only in B (2 files)\n2 same, 2 only in B\n", 1},
      {"a directory whole below one with a file renamed out of it",
       HEAD + file("/d/top/f", 5) + file("/d/top/sub/a", 2) + file("/d/top/sub/b", 3) + file("/d/y", 1),
       HEAD + file("/e/other/f", 5) + file("/e/y", 1), whole,
       "top/f: renamed in B to other/f\ntop/sub/: only in A (2 files)\n1 same, 2 only in A, 1 renamed\n", 1},
      {"directories spelt alike but for case, whose files come among each other's",
       HEAD + file("/d/a/1", 1) + file("/d/A/2", 2) + file("/d/a/3", 3) + file("/d/A/4", 4) + file("/d/y", 5),
       HEAD + file("/e/A/2", 2) + file("/e/y", 5), whole,
       "a/: only in A (2 files)\nA/4: only in A\n2 same, 3 only in A\n", 1},
      {"B could not read a file of the directory's name",
       HEAD + file("/d/keep", 1) + file("/d/x/a", 2) + file("/d/x/b", 3),
       HEAD + file("/e/keep", 1) + "Can't open the file... /e/x\n\n", whole,
       "x: only in B, unreadable: Can't open the file... /e/x\nx/a: only in A\nx/b: only in A\n"
       "1 same, 2 only in A, 1 only in B\n",
       1},
      {"a directory renamed below one that stays, and one renamed with a stamp that differs",
       HEAD + file("/d/x/old/a", 2) + file("/d/x/old/b", 3) + file("/d/y/c", 4) + file("/d/keep", 1),
       HEAD + file("/e/x/new/a", 2) + file("/e/x/new/b", 3) + file("/e/z/c", 4, " 7-25-92  3:05:36p") +
           file("/e/keep", 1),
       whole,
       "x/old/: renamed in B to x/new/ (2 files)\ny/c: renamed in B to z/c, stamp 1992-07-25 14:05:36 -> "
       "1992-07-25 15:05:36\n1 same, 3 renamed\n",
       1},
      {"a directory B lacks, its files reported again by a run appended to A",
       HEAD + file("/d/keep", 1) + file("/d/gone/a", 2) + file("/d/gone/b", 3) + HEAD + file("/d/gone/a", 4) +
           file("/d/gone/b", 3),
       HEAD + file("/e/keep", 1), whole, "gone/: only in A (2 files)\n1 same, 2 only in A\n", 1},
      {"a directory a case-blind report alone has, and one it re-cased",
       HEAD_D + file("/d/KEEP", 1) + file("/d/GONE/A", 2) + file("/d/GONE/B", 3) + file("/d/OLD/C", 4),
       HEAD + file("/e/keep", 1) + file("/e/New/C", 4), whole,
       "GONE/: only in A (2 files)\nOLD/: renamed in B to New/ (1 file)\n1 same, 2 only in A, 1 renamed\n", 1},
      {"file by file where not asked",
       HEAD + file("/d/keep", 1) + file("/d/gone/a", 2),
       HEAD + file("/e/keep", 1),
       {},
       "gone/a: only in A\n1 same, 1 only in A\n",
       1},
  };
  expect_cases(cases);
}

// Excludes match a report's paths in the case its paths pair in: without regard to case beside a
// report of fensumd, as spelt between two POSIX reports of fensum.
TEST(Pairing, ExcludesMatchInTheCaseOfThePairing) {
  Excludes excludes;
  // add_exclude returns a problem or nothing, and a pattern that was refused would make every
  // count below meaningless, so the test stops here.
  ASSERT_FALSE(add_exclude(excludes, "thumbs.db"));
  ASSERT_FALSE(add_exclude(excludes, "cache/"));
  // Leaves out entries from both reports and returns A's excluded count, B's excluded count and
  // the summary. The checks inside are EXPECTs because the lambda returns a string.
  const auto left = [&](const std::string& text_a, const std::string& text_b) {
    Report a = read(text_a), b = read(text_b);
    EXPECT_FALSE(find_roots(a, std::nullopt));
    EXPECT_FALSE(find_roots(b, std::nullopt));
    // Folding is decided once from both reports and then used for each. Judged by its own report
    // alone, a POSIX side would be matched as spelt even when its partner is case-blind, and the
    // two sides could lose different files.
    const bool fold = keys_folded(a, b);
    exclude_entries(a, excludes, fold);
    exclude_entries(b, excludes, fold);
    // The entries have to be gone before this call, or excluded files would be listed as missing
    // from B. The summary adds up what both sides left out.
    return std::to_string(a.excluded) + " " + std::to_string(b.excluded) + " " +
           summary_line(compare_reports(a, b, {}).counts);
  };
  // The fensumd side folds case for both, so THUMBS.DB matches thumbs.db, and CACHE/X falls to
  // cache/, which stands for all that lies below the directory.
  EXPECT_EQ(left(HEAD_D + file("/d/A", 1) + file("/d/THUMBS.DB", 2) + file("/d/CACHE/X", 3), HEAD + file("/e/A", 1)),
            "2 0 1 same, 2 excluded");
  // Between two POSIX reports only cache/y matches as spelt. Thumbs.db and Cache/x stay in and are
  // counted as only in A.
  EXPECT_EQ(left(HEAD + file("/d/a", 1) + file("/d/Thumbs.db", 2) + file("/d/Cache/x", 3) + file("/d/cache/y", 4),
                 HEAD + file("/e/a", 1)),
            "1 0 1 same, 2 only in A, 1 excluded");
}

// Tests the output for other programs, one row per kind of difference. It has no last line with
// counts, so each line of the output is a difference.
TEST(Pairing, TabSeparatedLines) {
  // The first name holds a real tab and a real backslash, the two characters that would make a row
  // ambiguous if written as they are.
  const std::string text_a = HEAD + file("/d/a\tb\\c", 1) + file("/d/gone", 2) + file("/d/moved", 3) +
                             "\nCan't open the file... /d/u\n\n" + file("/d/t", 4);
  const std::string text_b = HEAD + file("/e/a\tb\\c", 5) + file("/e/new", 6) + file("/e/there", 3) + file("/e/u", 7) +
                             file("/e/t", 4, " 7-25-92  3:05:36p");
  Report a = read(text_a), b = read(text_b);
  ASSERT_FALSE(find_roots(a, std::nullopt));
  ASSERT_FALSE(find_roots(b, std::nullopt));
  std::string out;
  for (const Difference& d : compare_reports(a, b, {}).differences) out += tsv_line(d, a, b) + "\n";
  // The last argument asks the bounded comparison for tab-separated lines, which have to be the
  // same byte for byte.
  EXPECT_EQ(bounded_listing(text_a, text_b, {}, std::nullopt, std::nullopt, 200, true).out, out);
  const std::string stamp = "1992-07-25T14:05:36";
  // Each row has 13 columns: the kind, the path in A, the path in B, four columns for A's size,
  // two CRCs and stamp, the same four for B, and two for messages. A side that has nothing to say
  // leaves its columns empty but keeps the tabs, so a column has one place in all rows. The row
  // for u shows this: A's four are empty, B's are filled, and A's message comes after them.
  EXPECT_EQ(out, "contents\ta\\tb\\\\c\ta\\tb\\\\c\t11\t0001\t00000001\t" + stamp + "\t15\t0005\t00000005\t" + stamp +
                     "\t\t\n" + "only_a\tgone\t\t12\t0002\t00000002\t" + stamp + "\t\t\t\t\t\t\n" +
                     "renamed\tmoved\tthere\t13\t0003\t00000003\t" + stamp + "\t13\t0003\t00000003\t" + stamp +
                     "\t\t\n" + "only_b\t\tnew\t\t\t\t\t16\t0006\t00000006\t" + stamp + "\t\t\n" +
                     "stamp\tt\tt\t14\t0004\t00000004\t" + stamp + "\t14\t0004\t00000004\t1992-07-25T15:05:36\t\t\n" +
                     "unreadable\tu\tu\t\t\t\t\t10\t0007\t00000007\t" + stamp + "\tCan't open the file... /d/u\t\n");
  // Backslash, tab, newline and carriage return become two characters each, so none of them can
  // split a row or a column, and a doubled backslash keeps a literal \t in a name distinct from a
  // tab. Other control characters are shown as a question mark.
  EXPECT_EQ(tsv_escaped("x\\y\tz\nw\rv\x1b"), "x\\\\y\\tz\\nw\\rv?");
}

// Every table keyed by what a report says is hashed under a key of the run's own: contents made
// to share one hash of (size, CRCs) under a fixed function (the identity of a product, as the
// rename table once had) still pair in linear time.
TEST(Pairing, CraftedReportStaysLinear) {
  constexpr std::uint64_t K = 0x9E3779B97F4A7C15u;
  std::uint64_t inverse = K;  // K's inverse modulo 2^64, by Newton's iteration
  // An odd number is its own inverse modulo 8, so K starts with 3 correct bits. Each step doubles
  // them: 6, 12, 24, 48, 96, which is past 64 after five steps. Unsigned arithmetic wraps modulo
  // 2^64, which is just what is wanted here.
  for (int i = 0; i < 5; ++i) inverse *= 2 - K * inverse;
  std::string text = run_head();
  constexpr std::uint64_t FILES = 200000;
  // The longest entry, with two sizes of 20 digits, takes about 135 characters. snprintf would cut
  // a longer one short without a word, so a longer format needs a larger buffer.
  char line[200];
  // Starting at 1 keeps every size above zero, as empty files are not looked up for renames. The
  // inverse is odd, so different m give different sizes and no two files have the same contents.
  for (std::uint64_t m = 1; m <= FILES; ++m) {
    // size * K is m: the product the old hash took is m ^ (crc32 << 16 | crc16), 0 for every file.
    const std::uint64_t size = m * inverse;
    // The CRCs are the two halves of m. For m = 65537 both are 1, and 1 << 16 | 1 is 65537 again,
    // so the exclusive or with size * K = m gives 0.
    std::snprintf(line, sizeof line,
                  "/d/f%llu\n%llu Bytes Processed\n%llu  7-25-92  2:05:36p     16-bit CRC = %04X   32-bit CRC = "
                  "%08X\n\n",
                  static_cast<unsigned long long>(m), static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(size), static_cast<unsigned>(m & 0xFFFF),
                  static_cast<unsigned>(m >> 16));
    text += line;
  }
  // B has a single file that matches none of A's by name or contents, so every file of A has to be
  // looked up and fails to pair.
  Report a = read(text), b = read(HEAD + file("/e/other", 1));
  ASSERT_FALSE(find_roots(a, std::nullopt));
  ASSERT_FALSE(find_roots(b, std::nullopt));
  // Only the comparison is timed, not the reading or the search for roots. The steady clock cannot
  // be set back or forward during the run.
  const auto start = std::chrono::steady_clock::now();
  const Comparison comparison = compare_reports(a, b, {});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Checks that the work was really done: a comparison that gave up early would be fast as well.
  EXPECT_EQ(comparison.counts.only_a, FILES);
  // With all files in one bucket, 200000 of them would cost in the order of 2 * 10^10 steps. The
  // limit is wide enough that a slow machine does not fail a linear comparison.
  EXPECT_LT(seconds, 20.0) << "quadratic in the files";  // linear: well under a second here
}

}  // namespace
