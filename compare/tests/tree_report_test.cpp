// The reader on fensum-tree's reports: each entry's root is the DIR whose items it is among, found
// by the prefixes of the echo line and the empty line before each later DIR's first item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/reader.h"
#include "compare/tests/fragments.h"

namespace {

const std::string TREE_BANNER = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.0,tree\n";

// Each entry as "root | path below it", for a checker's run "(report) | path": find_roots gives it
// its root; or the failure.
std::string roots(const std::string& text) {
  Report report;
  if (const auto failure = read_report_text(text, report))
    return "error " + std::to_string(failure->line) + ": " + failure->message;
  std::string out;
  for (const Entry& e : report.entries) {
    const std::string_view path = entry_path(report, e);
    out += !report.runs[e.run].tree ? "(report) | " + std::string(path)
                                    : std::string(path.substr(0, e.root)) + " | " + std::string(path.substr(e.root));
    out += e.outcome == Outcome::read ? "\n" : " (unreadable)\n";
  }
  return out;
}

std::string a_block(const std::string& path) { return block(path, 1, 0x2200, 0x8CDC1683); }

TEST(TreeReport, EachEntryBelowItsDir) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one DIR: its root, however few directories hold files",
       run_head(TREE_BANNER, "/data/") + a_block("/data/2024/img1.jpg") + a_block("/data/2024/deep/img2.jpg"),
       "/data/ | 2024/img1.jpg\n/data/ | 2024/deep/img2.jpg\n"},
      {"DIRs nested, one not found and one empty: the empty line before each later DIR's first item",
       run_head(TREE_BANNER, "/a/b/  /none/  /a/e/  /a/") + a_block("/a/b/x") + "/none Not found\n\n" + "\n" +
           a_block("/a/y") + a_block("/a/b/x"),
       "/a/b/ | x\n/a/ | y\n/a/ | b/x\n"},
      {"a later DIR beginning with a can't-open line, and the lines of directories",
       run_head(TREE_BANNER, "/p/  /q/") + a_block("/p/f") + "\nLink to a directory not followed... /p/l\n\n" +
           "\nCan't read the directory... /p/locked/\n\n" + "\n\nCan't open the file... /q/g\n\n" +
           "\nOther file system not entered... /q/mnt/\n\n" + "\nLink loop not followed... /q/up\n\n" + a_block("/q/h"),
       "/p/ | f\n/p/ | locked (unreadable)\n/q/ | g (unreadable)\n/q/ | h\n"},
      {"Windows DIRs, with a drive named and none, in CR LF",
       crlf(run_head(TREE_BANNER, "E:\\WORK\\d\\  d:data\\") + a_block("E:\\WORK\\d\\A.txt") + "\n" +
            a_block("d:data\\e.txt")),
       "E:/WORK/d/ | A.txt\nD:data/ | e.txt\n"},
      {"FENSUMT.COM's DIRs and its line for a directory too deep for DOS, in CR LF",
       crlf(run_head("\nFENSUMT - Cyclic Redundancy Checker     Version 1.0,tree\n", "A:\\  E:\\DATA\\") +
            a_block("A:\\X.TXT") + "\nPath too long for DOS, not entered... A:\\DEEP\\\n\n" + "\n" +
            a_block("E:\\DATA\\SUB\\LONGNA~1.TXT")),
       "A:/ | X.TXT\nA:/ | DEEP (unreadable)\nE:/DATA/ | SUB/LONGNA~1.TXT\n"},
      {"a tree without files, then a checker's run rooted as its report is",
       run_head(TREE_BANNER, "/empty/") + run_head() + a_block("/data/x"), "(report) | /data/x\n"},
      {"a tree without files alone", run_head(TREE_BANNER, "/empty/"), ""},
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
