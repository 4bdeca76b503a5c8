// The reader on fensum-tree's reports: each entry's root is the DIR whose items it is among, found
// by the prefixes of the echo line and the empty line before each later DIR's first item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/tests/fragments.h"

namespace {

const std::string TREE_BANNER = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n";

// Each entry as "root | path below it #DIR", the root as find_roots gives it, then what the report
// did not read; or the failure.
std::string roots(const std::string& text) {
  Report report;
  if (const auto failure = read_report_text(text, report))
    return "error " + std::to_string(failure->line) + ": " + failure->message;
  find_roots(report, std::nullopt);
  std::string out;
  for (const Entry& e : report.entries) {
    const std::string_view path = entry_path(report, e);
    out +=
        std::string(path.substr(0, e.root)) + " | " + std::string(path.substr(e.root)) + " #" + std::to_string(e.part);
    out += e.outcome == Outcome::read ? "\n" : e.outcome == Outcome::left_out ? " (left out)\n" : " (unreadable)\n";
  }
  for (const std::string& unread : report.unread) out += "unread " + unread + "\n";
  if (report.without_end) out += "without end\n";
  return out;
}

// The end line of a run of so many items.
std::string end(int items) { return "\nEnd of the report... " + std::to_string(items) + " items\n\n"; }

std::string a_block(const std::string& path) { return block(path, 1, 0x2200, 0x8CDC1683); }

TEST(TreeReport, EachEntryBelowItsDir) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string old_banner = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.0,tree\n";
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
  for (const Case& c : cases) EXPECT_EQ(roots(c.text), c.expected) << c.name;
}

TEST(TreeReport, BlocksTakenByTheirValuesAsByTheirLines) {
  // fensum-compare takes a walked tree's blocks by their values (take_block) and its other lines as
  // text: each entry, its line, root and failure, as from the whole report's text.
  struct Piece {
    std::string text;  // a block's path, or text
    bool block = false;
    std::uint64_t bytes = 1;
  };
  const auto as_block = [](const std::string& path, std::uint64_t bytes = 1) { return Piece{path, true, bytes}; };
  const auto as_text = [](const std::string& text) { return Piece{text}; };
  struct Case {
    const char* name;
    std::vector<std::string> dirs;
    std::vector<Piece> pieces;
  };
  const std::vector<Case> cases = {
      {"blocks between the lines of a file and a directory that could not be read",
       {"/p/"},
       {as_block("/p/a"), as_text("\nCan't open the file... /p/b\n\n"), as_block("/p/c"),
        as_text("\nCan't read the directory... /p/d/\n\n"), as_block("/p/e/f")}},
      {"a block that read more than its size, and less", {"/p/"}, {as_block("/p/grew", 6), as_block("/p/shrank", 0)}},
      {"a later DIR's first block after its empty line",
       {"/p/", "/q/"},
       {as_block("/p/a"), as_text("\n"), as_block("/q/b"), as_block("/q/c")}},
      {"a block below none of the DIRs, and one after that failure", {"/p/"}, {as_block("/r/a"), as_block("/p/b")}},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& dir : c.dirs) words += dir + "  ";
    const std::string head = run_head(TREE_BANNER, words.substr(0, words.size() - 2));
    std::string text = head;
    ReportReader taken;
    feed_report(taken, head);
    for (const Piece& piece : c.pieces) {
      if (!piece.block) {
        text += piece.text;
        feed_report(taken, piece.text);
        continue;
      }
      text += block(piece.text, 1, 0x2200, 0x8CDC1683, " 7-25-92  2:05:36p", piece.bytes);
      Entry values;
      values.bytes = piece.bytes;
      values.size = 1;
      values.crc16 = 0x2200;
      values.crc32 = 0x8CDC1683;
      values.stamp = stamp_of_clock(92, 7, 25, 2, 5, 36, true);
      EXPECT_TRUE(take_block(taken, piece.text, values)) << c.name;
    }
    finish_report(taken);
    ReportReader read;
    feed_report(read, text);
    finish_report(read);
    const auto described = [](const ReportReader& reader) {
      if (reader.failure) return "error " + std::to_string(reader.failure->line) + ": " + reader.failure->message;
      std::string out;
      for (const Entry& e : reader.report.entries)
        out += std::string(entry_path(reader.report, e)) + " root " + std::to_string(e.root) + " @" +
               std::to_string(e.line) + " " + std::to_string(static_cast<int>(e.outcome)) + " " +
               std::to_string(e.bytes) + "/" + std::to_string(e.size) + " " + std::to_string(e.stamp.hour) + " [" +
               std::string(entry_message(reader.report, e)) + "]\n";
      return out;
    };
    EXPECT_EQ(described(taken), described(read)) << c.name;
  }
}

}  // namespace
