// The reader on fensum-tree's reports: each entry's root is the DIR whose items it is among, found
// by the prefixes of the echo line and the empty line before each later DIR's first item; and the
// entries of a walked directory, built from the walk's records, as from its report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/tests/fragments.h"
#include "compare/walked_tree.h"
#include "walk/report_text.h"

namespace {

// Starts with the line break that precedes a run. The version matters: a run under this banner
// must close with an end line, while the 2.0 banner in the cases below is read without one.
const std::string TREE_BANNER = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n";

// Each entry as "root | path below it #DIR", the root as find_roots gives it, then what the report
// did not read; or the failure.
std::string roots(const std::string& text) {
  // A failure is returned at once, so a case that expects an error sees no entries. Otherwise the
  // report is read first and its roots are found second, because the loop below splits each path
  // at e.root.
  Report report;
  if (const auto failure = read_report_text(text, report))
    return "error " + std::to_string(failure->line) + ": " + failure->message;
  // Sets e.root, a length in characters from the start of the path. For /data/2024/img1.jpg under
  // the DIR /data/ it is 6, which leaves 2024/img1.jpg as the path below.
  find_roots(report, std::nullopt);
  std::string out;
  for (const Entry& e : report.entries) {
    const std::string_view path = entry_path(report, e);
    out +=
        std::string(path.substr(0, e.root)) + " | " + std::string(path.substr(e.root)) + " #" + std::to_string(e.part);
    // Outcomes other than read and left_out share one word here, so a file that can't be opened
    // and a directory that can't be read look alike in the expected text.
    out += e.outcome == Outcome::read ? "\n" : e.outcome == Outcome::left_out ? " (left out)\n" : " (unreadable)\n";
  }
  for (const std::string& unread : report.unread) out += "unread " + unread + "\n";
  // Set for a run whose banner version has no end line. For a later version the missing end line
  // is a failure, and this line isn't reached.
  if (report.without_end) out += "without end\n";
  return out;
}

// The end line of a run of so many items.
std::string end(int items) { return "\nEnd of the report... " + std::to_string(items) + " items\n\n"; }

// Every block has the same values, since roots() prints neither sizes nor CRCs: only the path and
// its place in the report decide a case.
std::string a_block(const std::string& path) { return block(path, 1, 0x2200, 0x8CDC1683); }

// Each case builds a report from a head, items and an end line. With one DIR the root is that DIR;
// with several it is the part their paths share, so /o/2024/ and /o/2025/ give /o/, and drives A:
// and E: give an empty root. The number after # counts DIRs from 0 through the whole report, on
// into a second run.
TEST(TreeReport, EachEntryBelowItsDir) {
  struct Case {
    const char* name;
    std::string text;
    // What roots() returns: a line for each entry and each unread tree, or the error alone,
    // without a line break at its end.
    std::string expected;
  };
  // The same banner with an earlier version: its run is accepted without an end line, and the
  // report is marked as such.
  const std::string old_banner = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.0,tree\n";
  // The nested case shows why the empty line matters: /a/b/x comes once under /a/b/ and once under
  // /a/, and its path alone can't tell which. The empty line before /a/y moves on from DIR 0, and
  // /a/y lies below neither /none/ nor /a/e/, so it and the items after it belong to DIR 3. The
  // count in end() takes in the lines of directories and of DIRs not found as well as blocks: that
  // case has two blocks of x, one of y and one DIR not found, so 4.
  const std::vector<Case> cases = {
      {"one DIR: its root, however few directories hold files",
       run_head(TREE_BANNER, "/data/") + a_block("/data/2024/img1.jpg") + a_block("/data/2024/deep/img2.jpg") + end(2),
       "/data/ | 2024/img1.jpg #0\n/data/ | 2024/deep/img2.jpg #0\n"},
      {"DIRs of one parent: each DIR's files below it, apart from the others'",
       run_head(TREE_BANNER, "/o/2024/  /o/2025/") + a_block("/o/2024/index.txt") + "\n" +
           a_block("/o/2025/index.txt") + end(2),
       "/o/ | 2024/index.txt #0\n/o/ | 2025/index.txt #1\n"},
      {"DIRs nested, one not found and one empty: the empty line before each later DIR's first item",
       run_head(TREE_BANNER, "/a/b/  /none/  /a/e/  /a/") + a_block("/a/b/x") + "/none Not found\n\n" + "\n" +
           a_block("/a/y") + a_block("/a/b/x") + end(4),
       "/ | a/b/x #0\n/ | a/y #3\n/ | a/b/x #3\n"
       "unread 10: fensum-tree did not find its DIR /none: nothing of that tree was read\n"},
      {"a later DIR beginning with a can't-open line, and the lines of directories",
       run_head(TREE_BANNER, "/p/  /q/") + a_block("/p/f") + "\nLink to a directory not followed... /p/l\n\n" +
           "\nCan't read the directory... /p/locked/\n\n" + "\n\nCan't open the file... /q/g\n\n" +
           "\nOther file system not entered... /q/mnt/\n\n" + "\nLink loop not followed... /q/up\n\n" +
           a_block("/q/h") + end(7),
       "/ | p/f #0\n/ | p/l #0 (left out)\n/ | p/locked #0 (unreadable)\n/ | q/g #1 (unreadable)\n"
       "/ | q/mnt #1 (left out)\n/ | q/up #1 (left out)\n/ | q/h #1\n"},
      {"a DIR that could not be read: one unreadable entry at its root, and the tree unread",
       run_head(TREE_BANNER, "/p/  /q/") + a_block("/p/f") + "\n\nCan't read the directory... /q/\n\n" + end(2),
       "/ | p/f #0\n/ | q #1 (unreadable)\nunread 12: fensum-tree could not read its DIR /q/: nothing of that tree was "
       "read\n"},
      {"Windows DIRs, with a drive named and none, in CR LF",
       crlf(run_head(TREE_BANNER, "E:\\WORK\\d\\  E:\\WORK\\e\\") + a_block("E:\\WORK\\d\\A.txt") + "\n" +
            a_block("E:\\WORK\\e\\e.txt") + end(2)),
       "E:/WORK/ | d/A.txt #0\nE:/WORK/ | e/e.txt #1\n"},
      {"a tree without files, then a checker's run: one root for both",
       run_head(TREE_BANNER, "/data/empty/") + end(0) + run_head() + a_block("/data/x"), "/data/ | x #1\n"},
      {"a tree without files alone", run_head(TREE_BANNER, "/empty/") + end(0), ""},
      {"a report of an earlier fensum-tree, whose runs have no end line", run_head(old_banner, "/p/") + a_block("/p/f"),
       "/p/ | f #0\nwithout end\n"},
      {"cut off after a block: no end line", run_head(TREE_BANNER, "/p/") + a_block("/p/f"),
       "error 10: report cut off: fensum-tree's run has no end line (\"End of the report... N items\"), so some of "
       "its files may be missing"},
      {"cut off before the next run", run_head(TREE_BANNER, "/p/") + a_block("/p/f") + run_head(TREE_BANNER, "/p/"),
       "error 11: report cut off: fensum-tree's run has no end line (\"End of the report... N items\"), so some of "
       "its files may be missing"},
      {"an end line that counts other items", run_head(TREE_BANNER, "/p/") + a_block("/p/f") + end(2),
       "error 11: the end line counts 2 items, the run holds 1: lines of the report were lost or added"},
      {"an item after the end line", run_head(TREE_BANNER, "/p/") + end(0) + a_block("/p/f"),
       "error 9: an item after the end line of fensum-tree's run"},
      {"FENSUMT.COM's DIRs and its line for a directory too deep for DOS, in CR LF",
       crlf(run_head("\nFENSUMT - Cyclic Redundancy Checker     Version 1.0,tree\n", "A:\\  E:\\DATA\\") +
            a_block("A:\\X.TXT") + "\nPath too long for DOS, not entered... A:\\DEEP\\\n\n" + "\n" +
            a_block("E:\\DATA\\SUB\\LONGNA~1.TXT") + end(3)),
       " | A:/X.TXT #0\n | A:/DEEP #0 (unreadable)\n | E:/DATA/SUB/LONGNA~1.TXT #1\n"},
      {"a path below none of the DIRs", run_head(TREE_BANNER, "/p/") + a_block("/elsewhere/f"),
       "error 6: a path below none of the directories of fensum-tree's command line"},
      {"an echo line that names no DIR, and an empty line more before the first item",
       run_head(TREE_BANNER, "/data/").substr(0, run_head(TREE_BANNER, "/data/").size() - 4) + "\n\n\n" +
           a_block("/data/f"),
       "error 7: a path below none of the directories of fensum-tree's command line"},
      {"the items of a DIR after the last", run_head(TREE_BANNER, "/p/") + a_block("/p/f") + "\n" + a_block("/p/g"),
       "error 11: a path below none of the directories of fensum-tree's command line"},
  };
  // The name of the case is printed on a mismatch, and the remaining cases still run.
  for (const Case& c : cases) EXPECT_EQ(roots(c.text), c.expected) << c.name;
}

// Each case takes one list of records by two ways: printed as text and read back, and handed
// straight to the walked tree. Both results are described by the same lambda and must be equal, so
// there is no expected text to keep up to date. A change to the printed form, the reader or the
// walked tree that isn't matched in the others fails here.
TEST(TreeReport, WalkRecordsTakenAsTheirPrintedReportIsRead) {
  // fensum-compare builds a walked directory's entries from the walk's records: each entry, its
  // line, root, outcome, values and message, as from reading fensum-tree's report of them.
  const auto file = [](std::string_view path, std::uint64_t bytes = 1, std::uint16_t time = 0x7000) {
    // The size in the stamp stays 1 whatever the bytes read, so file("/p/grew", 6) is a file that
    // read 6 bytes against a size of 1. The hour is in the top five bits of the time: 0x6000 gives
    // 12, and 0xF800 gives 31, an hour no clock has.
    return WalkRecord{RecordKind::file, path,
                      BlockFields{bytes, StampFields{0x2D38, time, 1}, CrcPair{0x2200, 0x8CDC1683}}};
  };
  const auto line = [](RecordKind kind, std::string_view path, int status = 2) {
    // These records are lines rather than blocks, so their fields stay empty.
    return WalkRecord{kind, path, {}, status};
  };
  struct Case {
    const char* name;
    // The DIR as spelt, with its separator at the end. The records' paths begin with the same
    // spelling, dots included.
    std::string prefix;
    std::vector<WalkRecord> records;
  };
  // The case with /r/a stops at its first record, so /p/b is never taken. A DIR not found is
  // recorded without its last separator, one that can't be read with it.
  const std::vector<Case> cases = {
      {"blocks between the lines of files and directories",
       "/p/",
       {file("/p/a"), line(RecordKind::cant_open, "/p/b"), file("/p/c"), line(RecordKind::cant_read, "/p/d"),
        line(RecordKind::link_not_followed, "/p/l", 0), line(RecordKind::cant_read_directory, "/p/e/"),
        line(RecordKind::loop_not_followed, "/p/up"), line(RecordKind::other_file_system, "/p/mnt/", 0),
        file("/p/e/f")}},
      {"blocks that read more than their size and less, stamps of the morning, the afternoon and past 23",
       "/p/",
       {file("/p/grew", 6), file("/p/shrank", 0), file("/p/am", 1, 0x0000), file("/p/noon", 1, 0x6000),
        file("/p/late", 1, 0xF800)}},
      {"a DIR spelt with dots", "/p/./q/../", {file("/p/./q/../a")}},
      {"drive syntax", "E:\\WORK\\d\\", {file("E:\\WORK\\d\\A.txt"), line(RecordKind::cant_open, "E:\\WORK\\d\\B")}},
      {"a DIR not found", "/p/", {line(RecordKind::not_found, "/p")}},
      {"a DIR there but not read", "/p/", {line(RecordKind::cant_read_directory, "/p/")}},
      {"a block below none of the DIRs, and one after that failure", "/p/", {file("/r/a"), file("/p/b")}},
      {"a tree without files", "/p/", {}},
  };
  // Puts into text all that the two ways must agree on, so that a mismatch shows which value
  // differs.
  const auto described = [](const Report& report, const std::optional<ReadFailure>& failure) {
    // The line number is compared too: a walked tree must name the line at which its printed
    // report would have failed, though it reads no text.
    if (failure) return "error " + std::to_string(failure->line) + ": " + failure->message;
    std::string out = report.tree && report.runs.size() == 1 && report.runs[0].tree ? "tree" : "not one tree";
    out += report.case_insensitive ? " case-insensitive\n" : "\n";
    for (const std::string& place : report.runs[0].places) out += "place " + place + "\n";
    // A walked tree's message has no line to name: only that one is there is compared.
    out += std::string(report.unread.size(), 'u');
    if (!report.unread.empty()) out += " unread\n";
    // The line, the outcome as a number, and both the bytes read and the size are included, so a
    // block that grew or shrank can't pass as an ordinary one.
    for (const Entry& e : report.entries)
      out += std::string(entry_path(report, e)) + " part " + std::to_string(e.part) + " @" + std::to_string(e.line) +
             " " + std::to_string(static_cast<int>(e.outcome)) + " " + std::to_string(e.bytes) + "/" +
             std::to_string(e.size) + " " + std::to_string(e.crc16) + " " + std::to_string(e.crc32) + " " +
             std::to_string(e.stamp.year) + "-" + std::to_string(e.stamp.month) + "-" + std::to_string(e.stamp.day) +
             " " + std::to_string(e.stamp.hour) + ":" + std::to_string(e.stamp.minute) + ":" +
             std::to_string(e.stamp.second) + " [" + std::string(entry_message(report, e)) + "]\n";
    return out;
  };
  for (const Case& c : cases) {
    std::string text = run_head(TREE_BANNER, c.prefix);
    Report taken;
    // The tree fills the report given to it, so the entries are looked up in taken and only the
    // failure in tree.
    WalkedTree tree = start_walked_tree(taken, c.prefix);
    for (const WalkRecord& record : c.records) {
      // Printed before it is taken, so that the record that stops the walk is in the text as well,
      // and the reader meets the same fault.
      print_record(record, text);
      if (take_record(tree, record) == WalkVerdict::stop) break;
    }
    // Every record counts as one item, whatever its kind. After a stop the text holds fewer, but
    // the reader has already failed at the path above this line.
    text += tree_report_end(c.records.size());
    Report read;
    const std::optional<ReadFailure> failure = read_report_text(text, read);
    // The failure is compared as well as the entries: a case passes if both ways fail alike, but
    // not if only one of them does.
    EXPECT_EQ(described(taken, tree.failure), described(read, failure)) << c.name;
  }
}

TEST(TreeReport, AWalkedFileNamedLikeANotFoundLineIsAnEntry) {
  // Its report's line "Can't open the file... /p/x Not found" reads as a DIR not found, and would
  // leave the file out: taken from its record it is the unreadable file it is.
  Report report;
  // The report is declared before the tree that fills it, and the entries are read from it
  // directly, with no text in between.
  WalkedTree tree = start_walked_tree(report, "/p/");
  EXPECT_EQ(take_record(tree, WalkRecord{RecordKind::cant_open, "/p/x Not found", {}, 2}), WalkVerdict::go_on);
  ASSERT_EQ(report.entries.size(), 1u);
  EXPECT_EQ(entry_path(report, report.entries[0]), "/p/x Not found");
  EXPECT_EQ(report.entries[0].outcome, Outcome::cant_open);
  // The message is the line as the report would print it, without the line breaks around it, and
  // the end of the file's name is kept.
  EXPECT_EQ(entry_message(report, report.entries[0]), "Can't open the file... /p/x Not found");
}

TEST(TreeReport, AWalkedDirWithTwoBlanksAfterASeparatorIsOnePlace) {
  // Its echo line "/p/  q/  " reads as the two DIRs /p/ and q/; walked, its place is all of it.
  Report report;
  // Two blanks are what separates DIRs on an echo line, so the prefix is handed over whole and
  // must not be split again.
  WalkedTree tree = start_walked_tree(report, "/p/  q/");
  EXPECT_EQ(take_record(tree, WalkRecord{RecordKind::file, "/p/  q/f"}), WalkVerdict::go_on);
  ASSERT_EQ(report.entries.size(), 1u);
  // Compared as a whole list, which checks both that there is one place and that its two blanks
  // are kept.
  EXPECT_EQ(report.runs[0].places, std::vector<std::string>{"/p/  q/"});
}

}  // namespace
