// Pairing and verdicts on pairs of small reports: what fensum-compare prints for each, and the
// status it ends with.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/tests/fragments.h"

namespace {

Report read(const std::string& text) {
  Report report;
  const auto failure = read_report_text(text, report);
  EXPECT_FALSE(failure) << failure->line << ": " << failure->message;
  return report;
}

struct Compared {
  std::string out;
  int status = -1;
};

Compared compared(const std::string& text_a, const std::string& text_b, const CompareOptions& options = {},
                  std::optional<std::string_view> given_a = std::nullopt,
                  std::optional<std::string_view> given_b = std::nullopt) {
  const Report a = read(text_a), b = read(text_b);
  std::size_t root_a = 0, root_b = 0;
  if (auto problem = find_root(a, given_a, root_a)) return {"root A: " + *problem, 2};
  if (auto problem = find_root(b, given_b, root_b)) return {"root B: " + *problem, 2};
  const Comparison comparison = compare_reports(a, root_a, b, root_b, options);
  Compared result;
  for (const Difference& d : comparison.differences) result.out += difference_line(d, a, b, comparison) + "\n";
  result.out += summary_line(comparison.counts) + "\n";
  result.status = comparison_status(comparison, options);
  return result;
}

struct Case {
  const char* name;
  std::string a, b;
  CompareOptions options;
  std::string expected;
  int status;
};

const std::string HEAD = run_head(), HEAD_D = run_head(FENSUMD_BANNER);
std::string file(std::string_view path, std::uint32_t crc = 0x11111111, std::string_view stamp = " 7-25-92  2:05:36p") {
  return block(path, 10 + crc % 7, static_cast<std::uint16_t>(crc), crc, stamp);
}
const std::string SAME_TAIL =
    " same, 0 contents differ, 0 stamp only, 0 only in A, 0 only in B, 0 renamed, 0 unreadable\n";

TEST(Pairing, VerdictsAndStatus) {
  const std::string tree = HEAD + file("/data/a", 1) + file("/data/SUB/b", 2) + file("/data/Summer Holiday.jpeg", 3);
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
       "gone: only in A\nnew: only in B\nSUB/b: renamed in B to SUB/c\ntouched: stamp only: 7-25-92 2:05:36p -> "
       "12-22-126 6:31:50a\n"
       "1 same, 1 contents differ, 1 stamp only, 1 only in A, 1 only in B, 1 renamed, 0 unreadable\n",
       1},
      {"differences in the checkers' name order: letters as upper case, so '_' after them",
       HEAD + file("/d/keep", 1),
       HEAD + file("/d/keep", 1) + file("/d/A_B", 2) + file("/d/Ab", 3) + file("/d/AAB", 4),
       {},
       "AAB: only in B\nAb: only in B\nA_B: only in B\n"
       "1 same, 0 contents differ, 0 stamp only, 0 only in A, 3 only in B, 0 renamed, 0 unreadable\n",
       1},
      {"a stamp alone does not change the status",
       HEAD + file("/d/a", 1),
       HEAD + file("/d/a", 1, " 7-25-92  3:05:36p"),
       {},
       "a: stamp only: 7-25-92 2:05:36p -> 7-25-92 3:05:36p\n"
       "0 same, 0 contents differ, 1 stamp only, 0 only in A, 0 only in B, 0 renamed, 0 unreadable\n",
       0},
      {"--stamps makes it a difference",
       HEAD + file("/d/a", 1),
       HEAD + file("/d/a", 1, " 7-25-92  3:05:36p"),
       {.stamps_count = true},
       "a: stamp only: 7-25-92 2:05:36p -> 7-25-92 3:05:36p\n"
       "0 same, 0 contents differ, 1 stamp only, 0 only in A, 0 only in B, 0 renamed, 0 unreadable\n",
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
       "a: stamp only: 0-00-80 12:00:00a -> 0-00-80 1:00:00a\n"
       "0 same, 0 contents differ, 1 stamp only, 0 only in A, 0 only in B, 0 renamed, 0 unreadable\n",
       0},
      {"case counts between two fensum reports on POSIX",
       HEAD + file("/d/x/a", 1) + file("/d/x/B", 2),
       HEAD + file("/e/x/A", 1) + file("/e/x/B", 2),
       {},
       "a: renamed in B to A\n1 same, 0 contents differ, 0 stamp only, 0 only in A, 0 only in B, 1 renamed, 0 "
       "unreadable\n",
       1},
      {"folded keys prefer the file spelt alike",
       HEAD + file("/d/a", 1) + file("/d/A", 2),
       HEAD_D + file("/d/A", 2),
       {},
       "a: only in A\n1 same, 0 contents differ, 0 stamp only, 1 only in A, 0 only in B, 0 "
       "renamed, 0 unreadable\n",
       1},
      {"no rename where the contents are not unique, nor for empty files",
       HEAD + file("/d/k/a", 1) + file("/d/k/b", 1) + block("/d/k/e", 0, 0, 0),
       HEAD + file("/d/k/c", 1) + file("/d/k/d", 1) + block("/d/k/f", 0, 0, 0),
       {},
       "a: only in A\nb: only in A\nc: only in B\nd: only in B\ne: only in A\nf: only in B\n"
       "0 same, 0 contents differ, 0 stamp only, 3 only in A, 3 only in B, 0 renamed, 0 unreadable\n",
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
       "x/long name.txt: renamed in B to Y/LONGNA~1.TXT\n2 same, 0 contents differ, 0 stamp only, 0 only in A, 0 only "
       "in B, 1 renamed, 0 unreadable\n",
       1},
      {"unreadable on either side, with the line its report gave",
       HEAD + file("/d/a", 1) + "\nCan't open the file... /d/b\n\n" + file("/d/c", 3) +
           block("/d/grew", 9, 1, 1, " 7-25-92  2:05:36p", 12),
       HEAD_D + "\n5 Can't open the file... /d/A\n\n\n32 Can't open the file... /d/B\n\n" + file("/d/c", 3) +
           "\n30 Can't read the file... /d/GREW\n\n" + "\n5 Can't open the file... /d/NEW\n\n",
       {},
       "a: unreadable in B: 5 Can't open the file... /d/A\n"
       "b: unreadable in A: Can't open the file... /d/b; in B: 32 Can't open the file... /d/B\n"
       "grew: unreadable in A: 12 Bytes Processed of a size of 9; in B: 30 Can't read the file... /d/GREW\n"
       "NEW: only in B, unreadable: 5 Can't open the file... /d/NEW\n"
       "1 same, 0 contents differ, 0 stamp only, 0 only in A, 1 only in B, 0 renamed, 3 unreadable\n",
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
       HEAD + "X Not found\n\n",
       HEAD + file("/d/a", 1),
       {},
       "a: only in B\n0 same, 0 contents differ, 0 stamp only, 0 only in A, 1 only in B, 0 renamed, 0 unreadable\n",
       1},
      {"control characters in a crafted path are not printed",
       HEAD + file("/d/a\x1b[2J", 1),
       HEAD + file("/d/b", 2),
       {},
       "a?[2J: only in A\nb: only in B\n"
       "0 same, 0 contents differ, 0 stamp only, 1 only in A, 1 only in B, 0 renamed, 0 unreadable\n",
       1},
  };
  for (const Case& c : cases) {
    const Compared result = compared(c.a, c.b, c.options);
    EXPECT_EQ(result.out, c.expected) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
}

// A report is anything a user hands over: every name and message it prints is shown as fensum and
// fensumd show names, in each place a line can quote one.
TEST(Pairing, NamesAreShownAsTheCheckersShowThem) {
  const struct {
    const char* what;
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
    const std::string b = HEAD + file("/e/b" + c.name + ".txt", 2) + file("/e/u" + c.name + ".txt", 3);
    const Compared result = compared(a, b);
    EXPECT_EQ(result.out, "a" + c.shown + ".txt: only in A\nmoved: renamed in B to b" + c.shown + ".txt\nu" + c.shown +
                              ".txt: unreadable in A: Can't open the file... /d/u" + c.shown +
                              ".txt\n0 same, 0 contents differ, 0 stamp only, 1 only in A, 0 only in B, 1 renamed, "
                              "1 unreadable\n")
        << c.what;
    EXPECT_EQ(result.status, 1) << c.what;
  }
}

TEST(Pairing, Roots) {
  const std::string a = HEAD + file("/data/x/a", 1) + file("/data/x/y/b", 2);
  const std::string b = HEAD + file("/copy/a", 1) + file("/copy/y/b", 2);
  EXPECT_EQ(compared(a, b).out, "2" + SAME_TAIL);
  EXPECT_EQ(compared(a, b, {}, "/data/x", "/copy/").out, "2" + SAME_TAIL);
  // A root given higher up keeps more of each path.
  EXPECT_EQ(compared(a, b, {}, "/data").status, 1);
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
            "1 same, 0 contents differ, 0 stamp only, 1 only in A, 1 only in B, 0 renamed, 0 unreadable\n");
}

}  // namespace
