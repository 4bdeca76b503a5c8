// The reader on fensum-tree's reports: each entry's root is the DIR whose items it is among, found
// by the prefixes of the echo line and the empty line before each later DIR's first item; and the
// entries of a walked directory, built from the walk's records, as from its report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/reader.h"
#include "compare/tests/fragments.h"
#include "compare/walked_tree.h"
#include "walk/report_text.h"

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

TEST(TreeReport, WalkRecordsTakenAsTheirPrintedReportIsRead) {
  // fensum-compare builds a walked directory's entries from the walk's records: each entry, its
  // line, root, outcome, values and message, as from reading fensum-tree's report of them.
  const auto file = [](std::string_view path, std::uint64_t bytes = 1, std::uint16_t time = 0x7000) {
    return WalkRecord{RecordKind::file, path,
                      BlockFields{bytes, StampFields{0x2D38, time, 1}, CrcPair{0x2200, 0x8CDC1683}}};
  };
  const auto line = [](RecordKind kind, std::string_view path, int status = 2) {
    return WalkRecord{kind, path, {}, status};
  };
  struct Case {
    const char* name;
    std::string prefix;
    std::vector<WalkRecord> records;
  };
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
      {"a DIR not found on the way", "/p/", {line(RecordKind::not_found, "/p"), file("/p/a")}},
      {"a block below none of the DIRs, and one after that failure", "/p/", {file("/r/a"), file("/p/b")}},
      {"a tree without files", "/p/", {}},
  };
  const auto described = [](const Report& report, const std::optional<ReadFailure>& failure) {
    if (failure) return "error " + std::to_string(failure->line) + ": " + failure->message;
    std::string out = report.tree && report.runs.size() == 1 && report.runs[0].tree ? "tree" : "not one tree";
    out += report.case_insensitive ? " case-insensitive\n" : "\n";
    for (const Entry& e : report.entries)
      out += std::string(entry_path(report, e)) + " root " + std::to_string(e.root) + " @" + std::to_string(e.line) +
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
    WalkedTree tree = start_walked_tree(taken, c.prefix);
    for (const WalkRecord& record : c.records) {
      print_record(record, text);
      if (take_record(tree, record) == WalkVerdict::stop) break;
    }
    Report read;
    const std::optional<ReadFailure> failure = read_report_text(text, read);
    EXPECT_EQ(described(taken, tree.failure), described(read, failure)) << c.name;
  }
}

TEST(TreeReport, AWalkedFileNamedLikeANotFoundLineIsAnEntry) {
  // Its report's line "Can't open the file... /p/x Not found" reads as a DIR not found, and would
  // leave the file out: taken from its record it is the unreadable file it is.
  Report report;
  WalkedTree tree = start_walked_tree(report, "/p/");
  EXPECT_EQ(take_record(tree, WalkRecord{RecordKind::cant_open, "/p/x Not found", {}, 2}), WalkVerdict::go_on);
  ASSERT_EQ(report.entries.size(), 1u);
  EXPECT_EQ(entry_path(report, report.entries[0]), "/p/x Not found");
  EXPECT_EQ(report.entries[0].outcome, Outcome::cant_open);
  EXPECT_EQ(entry_message(report, report.entries[0]), "Can't open the file... /p/x Not found");
}

TEST(TreeReport, AWalkedDirWithTwoBlanksAfterASeparatorIsOneRoot) {
  // Its echo line "/p/  q/  " reads as the two DIRs /p/ and q/; walked, its root is all of it.
  Report report;
  WalkedTree tree = start_walked_tree(report, "/p/  q/");
  EXPECT_EQ(take_record(tree, WalkRecord{RecordKind::file, "/p/  q/f"}), WalkVerdict::go_on);
  ASSERT_EQ(report.entries.size(), 1u);
  EXPECT_EQ(entry_path(report, report.entries[0]).substr(report.entries[0].root), "f");
}

}  // namespace
