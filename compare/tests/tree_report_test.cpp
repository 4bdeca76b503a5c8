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

}  // namespace
