// fensum-tree as a user runs it: on small trees made here, with TZ=UTC and last-write times set by
// the test, reading one file at a time and ahead on many workers alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

const std::string BANNER = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n";

// The banner and the echo of the DIRs' prefixes.
std::string head(const std::vector<std::string>& prefixes) {
  std::string text = BANNER + "Command line entered:\n";
  for (const std::string& prefix : prefixes) text += prefix + "  ";
  return text + "\n\n";
}

std::string line(const std::string& what, const std::string& path) { return "\n" + what + "... " + path + "\n\n"; }

// The line that ends a run, after its items.
std::string end(int items) { return line("End of the report", std::to_string(items) + " items"); }

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Tree : public ::testing::Test {
 protected:
  void file(std::string_view relative, std::string_view bytes) {
    tree.write(relative, bytes);
    tree.set_mtime(relative, utc_time(1992, 7, 25, 14, 5, 36));
  }
  ProgramRun fensum_tree(std::vector<std::string> words, RunOptions options = {}) {
    words.insert(words.begin(), "fensum-tree");
    if (options.directory.empty()) options.directory = tree.path();
    return runs_agree(FENSUM_TREE_BINARY, words, options);
  }
  void link(const char* target, const std::string& relative) {
    ASSERT_EQ(::symlink(target, (tree / relative).c_str()), 0);
  }
  TempTree tree;
};

TEST_F(Tree, EveryDirectoryInNameOrderDepthFirst) {
  // Files before subdirectories; names as spelt, in the checkers' order; directories without files
  // print nothing; FIFOs and links that lead nowhere are no files; a link to a file is read.
  for (const char* directory : {"d", "d/alpha", "d/alpha/deep", "d/empty", "d/onlydirs", "d/onlydirs/inner", "d/Zed"})
    tree.make_directory(directory);
  file("d/b.txt", "bravo");
  file("d/A.txt", "alpha");
  file("d/.hidden", "dot");
  file("d/t\tab", "tab");
  file("d/alpha/deep/f", "deep");
  file("d/Zed/z", "zulu");
  ASSERT_EQ(::mkfifo((tree / "d/pipe").c_str(), 0644), 0);
  link("A.txt", "d/lnk.txt");
  link("nowhere", "d/broken");
  link("alpha", "d/dirlink");
  const std::string d = tree / "d/";
  const std::string expected = head({d}) + report_block(d + ".hidden", "dot") + report_block(d + "A.txt", "alpha") +
                               report_block(d + "b.txt", "bravo") + report_block(d + "lnk.txt", "alpha") +
                               report_block(d + "t?ab", "tab") + report_block(d + "alpha/deep/f", "deep") +
                               line("Link to a directory not followed", d + "dirlink") +
                               report_block(d + "Zed/z", "zulu") + end(8);
  const ProgramRun run = fensum_tree({"d"});
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Typed with a separator, or from elsewhere by its absolute path: the same report.
  EXPECT_EQ(fensum_tree({"d/"}).out, expected);
  RunOptions elsewhere;
  elsewhere.directory = "/";
  EXPECT_EQ(fensum_tree({tree / "d"}, elsewhere).out, expected);
}

TEST_F(Tree, SeveralDirsAndOnesNotFound) {
  tree.make_directory("one");
  tree.make_directory("two");
  tree.make_directory("none");
  file("one/a", "a");
  file("two/b", "b");
  file("plain", "p");
  const ProgramRun run = fensum_tree({"one", "missing", "plain", "none", "two"});
  // As the checkers' file patterns: one more empty line before the first item of a DIR after
  // the first.
  EXPECT_EQ(run.out, head({tree / "one/", tree / "missing/", tree / "plain/", tree / "none/", tree / "two/"}) +
                         report_block(tree / "one/a", "a") + "missing Not found\n\n" + "plain Not found\n\n" + "\n" +
                         report_block(tree / "two/b", "b") + end(4));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "fensum-tree: missing: not found\nfensum-tree: plain: not found\n");
  const ProgramRun empty = fensum_tree({"none"});
  EXPECT_EQ(empty.out, head({tree / "none/"}) + end(0));
  EXPECT_EQ(empty.status, 0);
}

TEST_F(Tree, FollowWalksLinksToDirectoriesAndLeavesLoopsOut) {
  tree.make_directory("d");
  tree.make_directory("d/a");
  file("d/a/f", "f");
  link("..", "d/a/up");
  link("a", "d/l");
  const std::string d = tree / "d/";
  const ProgramRun run = fensum_tree({"--follow", "d"});
  EXPECT_EQ(run.out, head({d}) + report_block(d + "a/f", "f") + line("Link loop not followed", d + "a/up") +
                         report_block(d + "l/f", "f") + line("Link loop not followed", d + "l/up") + end(4));
  EXPECT_EQ(run.status, 2);
  const ProgramRun plain = fensum_tree({"d"});
  EXPECT_EQ(plain.out, head({d}) + report_block(d + "a/f", "f") + line("Link to a directory not followed", d + "a/up") +
                           line("Link to a directory not followed", d + "l") + end(3));
  EXPECT_EQ(plain.status, 0);
}

TEST_F(Tree, OneFileSystemStaysOnTheDirsOwn) {
  tree.make_directory("d");
  tree.make_directory("d/mnt");
  file("d/a", "a");
  if (::mount("fensum-test", (tree / "d/mnt").c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "this system lets the tests mount nothing";
  file("d/mnt/b", "b");
  const std::string d = tree / "d/";
  const ProgramRun within = fensum_tree({"--one-file-system", "d"});
  const ProgramRun across = fensum_tree({"d"});
  ::umount((tree / "d/mnt").c_str());
  EXPECT_EQ(within.out,
            head({d}) + report_block(d + "a", "a") + line("Other file system not entered", d + "mnt/") + end(2));
  EXPECT_EQ(within.status, 0);
  EXPECT_EQ(across.out, head({d}) + report_block(d + "a", "a") + report_block(d + "mnt/b", "b") + end(2));
}

TEST_F(Tree, UnreadableDirectoriesAndFilesAndLockedFiles) {
  tree.make_directory("d");
  tree.make_directory("d/closed");
  tree.make_directory("d/open");
  file("d/closed/hidden", "h");
  file("d/open/f", "f");
  file("d/secret", "s");
  file("d/locked", "l");
  file("d/z", "z");
  ASSERT_EQ(::chmod((tree / "d/closed").c_str(), 0), 0);
  ASSERT_EQ(::chmod((tree / "d/secret").c_str(), 0), 0);
  const int held = ::open((tree / "d/locked").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  RunOptions options;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    options.drop_to_uid = 65534;
  }
  const std::string d = tree / "d/";
  const ProgramRun run = fensum_tree({"d"}, options);
  ::close(held);
  EXPECT_EQ(run.out, head({d}) + line("Can't open the file", d + "locked") + line("Can't open the file", d + "secret") +
                         report_block(d + "z", "z") + line("Can't read the directory", d + "closed/") +
                         report_block(d + "open/f", "f") + end(5));
  EXPECT_EQ(run.status, 2);
  ::chmod((tree / "d/closed").c_str(), 0755);
}

TEST_F(Tree, SixteenDescriptorsForADeepTree) {
  // A chain of 12 directories, each with two files and three small subdirectories: the walk holds a
  // descriptor for every directory it is in, and the results waiting to be printed hold theirs.
  std::string path = "d";
  tree.make_directory(path);
  for (int level = 0; level < 12; ++level) {
    file(path + "/f1", path);
    file(path + "/f2", "x");
    for (const char* leaf : {"/l1", "/l2", "/l3"}) {
      tree.make_directory(path + leaf);
      file(path + leaf + "/g", leaf);
    }
    path += "/n";
    tree.make_directory(path);
  }
  const ProgramRun unlimited = fensum_tree({"d"});
  RunOptions few;
  few.max_open_files = 16;
  const ProgramRun limited = fensum_tree({"d"}, few);
  EXPECT_EQ(count_of(limited.out, " Bytes Processed\n"), 12u * 5u);
  EXPECT_EQ(limited.out, unlimited.out);
  EXPECT_EQ(limited.status, 0);
}

TEST_F(Tree, SixteenDescriptorsForADeepTreeWithSiblings) {
  // 600 directories, one in the other, each with a sibling walked after it: each directory is
  // opened again, from the one below it, to walk its sibling.
  std::string path = "d";
  tree.make_directory(path);
  for (int level = 0; level < 600; ++level) {
    tree.make_directory(path + "/z");
    file(path + "/z/f", "z");
    path += "/n";
    tree.make_directory(path);
  }
  RunOptions few;
  few.max_open_files = 16;
  const ProgramRun limited = fensum_tree({"d"}, few);
  EXPECT_EQ(count_of(limited.out, " Bytes Processed\n"), 600u);
  EXPECT_EQ(limited.out, fensum_tree({"d"}).out);
  EXPECT_EQ(limited.status, 0);
}

TEST_F(Tree, PathsDeeperThanPathMax) {
  // 40 directories of 120 characters, each made below the one before.
  tree.make_directory("d");
  const std::string deep =
      tree.make_deep("d", 40, std::string(120, 'D'), "deep.txt", "deep", utc_time(1992, 7, 25, 14, 5, 36));
  ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
  // With descriptors for a few directories only, those nearest the DIR are opened again as needed.
  RunOptions plenty, few;
  few.max_open_files = 16;
  for (const RunOptions& options : {plenty, few}) {
    const ProgramRun run = fensum_tree({"d"}, options);
    EXPECT_EQ(run.out, head({tree / "d/"}) + report_block(deep + "/deep.txt", "deep") + end(1));
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(Tree, ManyDirectoriesListedAheadOfTheWalk) {
  // Five levels, four directories in each, a file in every one: with workers, the walk lists the
  // directories it comes to next on threads of their own, several levels ahead of it, and reports
  // them in the order of listing each in its turn, links followed and directories left out alike.
  // Under 16 descriptors the walk lists each directory itself as it comes to it.
  tree.make_directory("d");
  std::vector<std::string> level = {"d"};
  for (int depth = 0; depth <= 4; ++depth) {
    std::vector<std::string> below;
    for (const std::string& dir : level) {
      file(dir + "/f", dir);
      if (depth == 4) continue;
      for (const char* name : {"b", "A", "c", "skip"}) {
        tree.make_directory(dir + "/" + name);
        below.push_back(dir + "/" + name);
      }
    }
    level = below;
  }
  link("../A", "d/b/up");
  link("..", "d/c/loop");
  struct Case {
    std::vector<std::string> words;
    std::size_t blocks;  // 341 directories; 121 without skip/, and d/A's 40 again through d/b/up
    std::size_t loops;
  };
  RunOptions serial;
  serial.max_open_files = 16;
  for (const Case& c : {Case{{"d"}, 341, 0}, Case{{"--follow", "--exclude=skip/", "d"}, 161, 1}}) {
    const ProgramRun run = fensum_tree(c.words);
    EXPECT_EQ(count_of(run.out, " Bytes Processed\n"), c.blocks) << c.words.size();
    EXPECT_EQ(count_of(run.out, "Link loop not followed"), c.loops) << c.words.size();
    EXPECT_EQ(run.out, fensum_tree(c.words, serial).out) << c.words.size();
  }
}

TEST_F(Tree, ATreeDeeperThanTheStackWouldHold) {
  // 20,000 directories, one in the other: the walk keeps its place on a stack of its own.
  tree.make_directory("d");
  const std::string deep = tree.make_deep("d", 20000, "n", "f", "f", utc_time(1992, 7, 25, 14, 5, 36));
  const ProgramRun run = fensum_tree({"d"});
  EXPECT_EQ(run.out, head({tree / "d/"}) + report_block(deep + "/f", "f") + end(1));
  EXPECT_EQ(run.status, 0);
  // rm takes the chain apart below each directory; the tree's own removal goes by paths.
  EXPECT_EQ(run_program("/bin/rm", {"rm", "-rf", tree / "d"}).status, 0);
}

TEST_F(Tree, AReportWrittenIntoTheTreeItChecks) {
  // The report file is read at its turn, once everything before its block has been written to it:
  // its block is that of just those bytes, one file at a time as on many workers.
  tree.make_directory("d");
  tree.make_directory("d/sub");
  for (int i = 0; i < 100; ++i) file((i % 2 ? "d/f" : "d/sub/g") + std::to_string(i), std::to_string(i));
  const std::string report = tree / "d/report.txt";
  for (const char* jobs : {"1", "8", "8", "8"}) {
    RunOptions options;
    options.directory = tree.path();
    options.stdout_path = report;
    options.env = {std::string("FENSUM_JOBS=") + jobs};
    EXPECT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "d"}, options).status, 0) << jobs;
    const std::string out = run_program("/bin/cat", {"cat", report}).out;
    const std::size_t at = out.find("\n" + report + "\n");
    ASSERT_NE(at, std::string::npos) << jobs;
    const std::string before = out.substr(0, at + 1), block = out.substr(at + 1, out.find("\n\n", at + 1) + 1 - at);
    // The stamp line: the size in 10 columns, a blank, then the date and time the writing set.
    const std::string stamp_line = block.substr(block.find(" Bytes Processed\n") + 17);
    const std::string stamp = stamp_line.substr(11, stamp_line.find("     16-bit") - 11);
    EXPECT_EQ(block, report_block(report, before, before.size(), stamp)) << jobs;
  }
}

TEST_F(Tree, StandardOutputFullOrClosed) {
  tree.make_directory("d");
  for (int i = 0; i < 200; ++i) file("d/f" + std::to_string(i), "x");
  RunOptions full;
  full.stdout_path = "/dev/full";
  const ProgramRun run = fensum_tree({"d"}, full);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "fensum-tree: can't write standard output: No space left on device\n");

  // Into `head -n 1`, which stops reading after the first line, with SIGPIPE ignored.
  std::vector<std::string> words = {"sh", "-c", "trap '' PIPE; (\"$0\" \"$@\"; echo \"status $?\" >&2) | head -n 1"};
  for (const std::string& w : program_words(FENSUM_TREE_BINARY)) words.push_back(w);
  words.insert(words.end(), 300, "d");
  RunOptions options;
  options.directory = tree.path();
  const ProgramRun shell = run_program("/bin/sh", words, options);
  EXPECT_EQ(shell.out, "\n");
  EXPECT_EQ(shell.err, "fensum-tree: can't write standard output: Broken pipe\nstatus 3\n");
}

TEST_F(Tree, CommandLineErrorsAndHelp) {
  tree.make_directory("d");
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string err;
  };
  const std::string hint = "Try 'fensum-tree --help' for more information.\n";
  for (const Case& c :
       {Case{{}, 2, "fensum-tree: missing operand\n" + hint},
        Case{{"--bogus", "d"}, 2, "fensum-tree: unrecognized option '--bogus'\n" + hint},
        Case{{"d", "-qx"}, 2, "fensum-tree: invalid option -- 'x'\n" + hint}, Case{{"--help"}, 0, ""}}) {
    const ProgramRun run = fensum_tree(c.words);
    EXPECT_EQ(run.status, c.status) << c.words.size();
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out.starts_with("Usage: fensum-tree [OPTION]... DIR...\n"), c.status == 0);
  }
  // After "--" every word is a DIR.
  const ProgramRun ended = fensum_tree({"--", "--help"});
  EXPECT_EQ(ended.out, head({tree / "--help/"}) + "--help Not found\n\n" + end(1));
  EXPECT_EQ(ended.status, 2);
}

TEST_F(Tree, ProgressOnATerminalOnly) {
  if (::access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs script (bsdutils) for a terminal";
  tree.make_directory("d");
  for (int i = 0; i < 20; ++i) file(std::string("d/f").append(std::to_string(i)), std::string(1000, 'x'));
  const ProgramRun plain = fensum_tree({"d"});
  EXPECT_EQ(plain.err, "");
  // script gives the program a terminal for standard error; standard output goes to a file.
  for (const bool quiet : {false, true}) {
    std::string command;
    for (const std::string& w : program_words(FENSUM_TREE_BINARY)) command += "'" + w + "' ";
    command += std::string(quiet ? "--quiet" : "") + " d > out.txt";
    RunOptions options;
    options.directory = tree.path();
    const ProgramRun run = run_program("/usr/bin/script", {"script", "-qefc", command, "/dev/null"}, options);
    EXPECT_EQ(run.status, 0) << quiet;
    EXPECT_EQ(run.out.find(" files, ") != std::string::npos, !quiet) << run.out;
    EXPECT_EQ(run.out.find("MiB/s") != std::string::npos, !quiet) << run.out;
    ProgramRun written = run_program("/bin/cat", {"cat", tree / "out.txt"});
    // The banner's name is the one script's shell started it under.
    EXPECT_EQ(written.out.substr(written.out.find(" - Cyclic")), plain.out.substr(plain.out.find(" - Cyclic")));
  }
}

}  // namespace
