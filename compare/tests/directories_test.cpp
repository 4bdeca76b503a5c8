// fensum-compare given directories: each walked and read as fensum-tree reads it, in the same
// process, or its report; and fensum-tree's reports paired with fensum's of the same tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compare/tests/bounded_run.h"
#include "compare/tests/random_trees.h"
#include "tests/support/record_lock.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "text/shown.h"

namespace {

class Directories : public ::testing::Test {
 protected:
  void file(const std::string& name, std::string_view bytes) {
    tree.write(name, bytes);
    tree.set_mtime(name, utc_time(1992, 7, 25, 14, 5, 36));
  }
  // The program at binary run in directory (below the tree) on words, its report in the file name.
  std::string report(const char* binary, const std::string& directory, std::vector<std::string> words,
                     const std::string& name) {
    RunOptions options;
    options.directory = tree / directory;
    options.stdout_path = tree / name;
    const ProgramRun run = run_program(binary, words, options);
    EXPECT_EQ(run.err, "");
    return tree / name;
  }
  ProgramRun compare(std::vector<std::string> words, RunOptions options = {}) {
    words.insert(words.begin(), "fensum-compare");
    options.directory = tree.path();
    const ProgramRun run = run_program(FENSUM_COMPARE_BINARY, words, options);
    // Under a bound of a few entries, through temporary files, the answer is the same.
    if (options.stdout_path.empty()) {
      expect_bounded_alike(words, options, run);
    }
    return run;
  }
  TempTree tree;
};

TEST_F(Directories, ASavedReportAgainstTheTreeTodayAndTwoTrees) {
  // The tree held only 2024/ when its report was saved; today it has 2025/ as well, and one file of
  // 2024/ changed. Its root is its DIR however few directories hold files.
  for (const char* directory : {"then", "then/2024", "now", "now/2024", "now/2025"}) tree.make_directory(directory);
  file("then/2024/img1.jpg", "one");
  file("then/2024/img2.jpg", "two");
  file("now/2024/img1.jpg", "one");
  file("now/2024/img2.jpg", "TWO");
  file("now/2025/img9.jpg", "nine");
  const std::string saved = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "then"}, "saved.txt");
  const std::string expected =
      "copy differs: 2 of 3 files\n"
      "2024/img2.jpg: contents differ: 16-bit CRC C627 -> 143E, 32-bit CRC 11CA8A66 -> 876DC8EC\n"
      "2025/: only in B (1 file)\n"
      "1 same, 1 contents differ, 1 only in B\n";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{saved, tree / "now"}, std::vector<std::string>{"then", "now"}}) {
    const ProgramRun run = compare(words);
    EXPECT_EQ(run.out, expected) << words[0];
    EXPECT_EQ(run.err, "") << words[0];
    EXPECT_EQ(run.status, 1) << words[0];
  }
  // A tree against itself, or against a directory of its own: walked at once, neither walk keeps
  // the other out of a file.
  for (int i = 0; i < 5; ++i) {
    const ProgramRun nested = compare({"now", "now/2024"});
    EXPECT_EQ(nested.out.find("unreadable in"), std::string::npos) << nested.out;
    EXPECT_EQ(compare({"now", tree / "now/"}).out.find("unreadable in"), std::string::npos);
  }
  const ProgramRun same = compare({"now", "now"});
  EXPECT_EQ(same.out, "copy intact: 3 files\n3 same\n");
  EXPECT_EQ(same.status, 0);
}

TEST_F(Directories, OnOneProcessor) {
  // B is read after A, or beside it from the moment workers read A's files (at once where
  // FENSUM_JOBS asks for them), with a report on either side.
  for (const char* side : {"a", "b"}) {
    tree.make_directory(side);
    for (int i = 0; i < 100; ++i) file(std::string(side) + "/f" + std::to_string(i), std::to_string(i));
  }
  file("b/f7", "changed");
  const std::string saved = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "a"}, "a.txt");
  const std::string summary = "99 same, 1 contents differ\n";
  for (const char* jobs : {"", "FENSUM_JOBS=2"}) {
    for (const std::vector<std::string>& pair :
         {std::vector<std::string>{"a", "b"}, std::vector<std::string>{saved, "b"},
          std::vector<std::string>{"b", saved}}) {
      RunOptions options;
      options.directory = tree.path();
      if (*jobs != '\0') options.env.push_back(jobs);
      // taskset runs the program itself: in a cross build, through the emulator.
      std::vector<std::string> words{"taskset", "-c", "0"};
      for (const std::string& word : program_words(FENSUM_COMPARE_BINARY)) words.push_back(word);
      words.insert(words.end(), {pair[0], pair[1]});
      const ProgramRun run = run_program("/usr/bin/taskset", words, options);
      EXPECT_EQ(run.out, "copy differs: 1 of 100 files\n" +
                             std::string(pair[0] == "b"
                                             ? "f7: contents differ: size 7 -> 1, 16-bit CRC AA61 -> D641, 32-bit CRC "
                                               "A3F33DFA -> 6ABF4A82\n"
                                             : "f7: contents differ: size 1 -> 7, 16-bit CRC D641 -> AA61, 32-bit CRC "
                                               "6ABF4A82 -> A3F33DFA\n") +
                             summary)
          << jobs << " " << pair[0];
      EXPECT_EQ(run.status, 1) << jobs << " " << pair[0];
    }
  }
}

TEST_F(Directories, FensumAndFensumTreeReportsOfOneTreePair) {
  // fensum shows the directory part as typed, upper-cased; fensum-tree as the file system spells it.
  tree.make_directory("d");
  tree.make_directory("d/Photos");
  file("d/check.txt", "123456789");
  file("d/Photos/Img.jpg", "picture");
  const std::string checker = report(fensum_path().c_str(), "d", {"fensum", "*", "photos/*"}, "checker.txt");
  const std::string walked = report(FENSUM_TREE_BINARY, "d", {"fensum-tree", "."}, "tree.txt");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{checker, walked}, std::vector<std::string>{walked, checker},
        std::vector<std::string>{checker, tree / "d"}}) {
    const ProgramRun run = compare(words);
    EXPECT_EQ(run.out, "copy intact: 2 files\n2 same\n") << words[0] << " " << words[1];
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(Directories, AWalkedTreeIsTakenAsItsReport) {
  // A tree is taken from its walk without its report being printed: every file, line and value
  // must come out as they come from fensum-tree's report of it.
  struct File {
    const char* name;
    std::string_view bytes;
    std::time_t stamp;
  };
  const std::time_t noon = utc_time(2026, 1, 2, 12, 0, 0);
  const File files[] = {
      {"a\tb", "tab", noon},  // these three are shown alike: ambiguous in a report
      {"a\nb", "line feed", noon},
      {"a\xE2\x80\xAE"
       "b",
       "right-to-left", noon},
      {"bad \xFF name", "kept as it is", noon},
      {"midnight", "", utc_time(1980, 1, 1, 0, 0, 0)},
      {"noon", "12", noon},
      {"evening", "23", utc_time(2099, 12, 31, 23, 59, 58)},
      {"sub/deeper/f", "f", noon},
      {"secret", "s", noon},
      {"locked", "l", noon},
      {"record-locked", "r", noon},
      {"closed/hidden", "h", noon},
  };
  for (const char* directory : {"d", "d/sub", "d/sub/deeper", "d/closed", "empty"}) tree.make_directory(directory);
  for (const File& f : files) {
    tree.write(std::string("d/") + f.name, f.bytes);
    tree.set_mtime(std::string("d/") + f.name, f.stamp);
  }
  ASSERT_EQ(::symlink("noon", (tree / "d/link to a file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", (tree / "d/link to a directory").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (tree / "d/link to nothing").c_str()), 0);
  // Its size is 0 and it reads as more: a block whose bytes processed are not its size.
  ASSERT_EQ(::symlink("/proc/sys/kernel/ostype", (tree / "d/grows while read").c_str()), 0);
  ASSERT_EQ(::chmod((tree / "d/secret").c_str(), 0), 0);
  ASSERT_EQ(::chmod((tree / "d/closed").c_str(), 0), 0);
  const int locked = ::open((tree / "d/locked").c_str(), O_RDONLY | O_CLOEXEC);
  const int record_locked = ::open((tree / "d/record-locked").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(locked, 0);
  ASSERT_GE(record_locked, 0);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  ASSERT_EQ(record_lock(record_locked, F_SETLK, F_WRLCK, 1, 1), 0);
  RunOptions options;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    options.drop_to_uid = 65534;
  }
  RunOptions to_file = options;
  to_file.directory = tree.path();
  to_file.stdout_path = tree / "report.txt";
  ASSERT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "d"}, to_file).err, "");
  to_file.stdout_path = tree / "empty.txt";
  ASSERT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "empty"}, to_file).err, "");
  // Against a report, the walked tree's names are as a report shows them.
  for (const std::vector<std::string>& words : {std::vector<std::string>{}, std::vector<std::string>{"--format=tsv"},
                                                std::vector<std::string>{"--root-a=" + tree / "d/sub"}}) {
    std::vector<std::string> walked = words, read = words;
    walked.insert(walked.end(), {"d", "empty.txt"});
    read.insert(read.end(), {"report.txt", "empty.txt"});
    const ProgramRun from_walk = compare(walked, options), from_report = compare(read, options);
    EXPECT_EQ(from_walk.out, from_report.out) << words.size();
    EXPECT_EQ(from_walk.status, from_report.status);
    // A message names its report as given.
    std::string err = from_report.err;
    if (const std::size_t name = err.find("report.txt"); name != std::string::npos) err.replace(name, 10, "d");
    EXPECT_EQ(from_walk.err, err);
  }
  // Each case came out as it should; two walked trees pair by their names as they are.
  const ProgramRun tsv = compare({"--format=tsv", "d", "empty"}, options);
  ::close(locked);
  ::close(record_locked);
  ::chmod((tree / "d/closed").c_str(), 0755);
  for (const std::string& expected : std::initializer_list<std::string>{
           "only_a\ta\\tb\t", "only_a\ta\\nb\t", "only_a\ta?b\t", "only_a\tbad \xFF name\t", "\t1980-01-01T00:00:00",
           "\t2026-01-02T12:00:00", "\t2099-12-31T23:59:58", "\tCan't open the file... " + tree / "d/locked",
           "\tCan't open the file... " + tree / "d/record-locked", "\tCan't open the file... " + tree / "d/secret",
           "\tCan't read the directory... " + tree / "d/closed/", "link to a file\t\t2\t4594",
           "\t6 Bytes Processed of a size of 0"})
    EXPECT_NE(tsv.out.find(expected), std::string::npos) << expected << "\n" << tsv.out;
}

// The names of a directory walked here are known as they are: names that a report shows alike are
// files apart, and tab-separated lines give their tabs, line feeds and carriage returns escaped.
// Against a report, they pair as the report shows them.
TEST_F(Directories, RealNamesOfAWalkedTree) {
  const char* names[] = {"a\tb", "a\nb", "a\rb",
                         "a\xE2\x80\xAE"
                         "b"};
  for (const char* directory : {"d", "e"}) {
    tree.make_directory(directory);
    for (const char* name : names) file(std::string(directory) + "/" + name, name);
  }
  file("e/a\nb", "changed");
  ProgramRun run = compare({"--format=tsv", "d", "e"});
  EXPECT_TRUE(run.out.starts_with("contents\ta\\nb\ta\\nb\t3\t")) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  EXPECT_EQ(run.status, 1);
  run = compare({"d", "e"});
  EXPECT_TRUE(run.out.starts_with("copy differs: 1 of 4 files\na?b: contents differ: size 3 -> 7, ")) << run.out;
  EXPECT_TRUE(run.out.ends_with("\n3 same, 1 contents differ\n")) << run.out;
  EXPECT_EQ(run.status, 1);
  tree.make_directory("f");
  file("f/x\ty", "tab");
  file("f/plain", "plain");
  const std::string saved = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "f"}, "f.txt");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{saved, "f"}, std::vector<std::string>{"f", saved}}) {
    run = compare(words);
    EXPECT_EQ(run.out, "copy intact: 2 files\n2 same\n");
    EXPECT_EQ(run.status, 0);
  }
}

// A report that fensum-tree made with --follow checks against its tree walked the same way.
TEST_F(Directories, LinksFollowedAsTheReportFollowedThem) {
  for (const char* directory : {"o", "o/in", "elsewhere"}) tree.make_directory(directory);
  file("o/in/a", "a");
  file("elsewhere/b", "b");
  ASSERT_EQ(::symlink("../elsewhere", (tree / "o/link").c_str()), 0);
  const std::string followed = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "--follow", "o"}, "followed.txt");
  const std::string plain = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "--one-file-system", "o"}, "plain.txt");
  const std::string same = "copy intact: 2 files\n2 same\n";
  ProgramRun run = compare({"--follow", followed, "o"});
  EXPECT_EQ(run.out, same);
  EXPECT_EQ(run.status, 0) << run.err;
  run = compare({"--follow", "--one-file-system", "o", followed});
  EXPECT_EQ(run.out, same);
  EXPECT_EQ(run.status, 0) << run.err;
  run = compare({followed, "o"});
  EXPECT_EQ(run.status, 1) << run.out;
  run = compare({"--one-file-system", plain, "o"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST_F(Directories, UnreadableDirectoriesAndFiles) {
  tree.make_directory("a");
  tree.make_directory("a/closed");
  tree.make_directory("b");
  tree.make_directory("b/closed");
  for (const char* side : {"a", "b"}) {
    file(std::string(side) + "/f", "f");
    file(std::string(side) + "/closed/g", "g");
  }
  ASSERT_EQ(::chmod((tree / "b/closed").c_str(), 0), 0);
  RunOptions options;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    options.drop_to_uid = 65534;
  }
  const ProgramRun run = compare({"a", "b"}, options);
  ::chmod((tree / "b/closed").c_str(), 0755);
  // The directory B could not read stands for itself; what A has in it pairs with nothing.
  EXPECT_EQ(run.out, "copy differs: 2 of 3 files\nclosed: only in B, unreadable: Can't read the directory... " +
                         tree / "b/closed/" +
                         "\nclosed/g: only in A\n"
                         "1 same, 1 only in A, 1 only in B\n");
  EXPECT_EQ(run.status, 1);
}

// The progress line is drawn while standard error is a terminal; -q leaves it out and -s prints
// nothing at all, while the differences and the status stay the same.
TEST_F(Directories, ProgressOnATerminalUnlessQuiet) {
  if (::access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs script (bsdutils) for a terminal";
  for (const char* directory : {"a", "b"}) tree.make_directory(directory);
  for (int i = 0; i < 20; ++i) file(std::string("a/f").append(std::to_string(i)), std::string(1000, 'x'));
  const std::string differences = compare({"a", "b"}).out;
  const struct {
    std::string option;
    bool progress;
    std::string out;
  } cases[] = {{"", true, differences}, {"-q", false, differences}, {"-s", false, ""}};
  for (const auto& c : cases) {
    std::string command;
    for (const std::string& w : program_words(FENSUM_COMPARE_BINARY)) command += "'" + w + "' ";
    command += c.option + " a b > out.txt";
    RunOptions options;
    options.directory = tree.path();
    // script gives the program a terminal for standard error; standard output goes to a file.
    const ProgramRun run = run_program("/usr/bin/script", {"script", "-qefc", command, "/dev/null"}, options);
    EXPECT_EQ(run.status, 1) << c.option;
    EXPECT_EQ(run.out.find("MiB/s") != std::string::npos, c.progress) << c.option << run.out;
    EXPECT_EQ(run_program("/bin/cat", {"cat", tree / "out.txt"}).out, c.out) << c.option;
  }
}

// One tree reported part by part (as machines of a cluster would, each its own top-level
// directories), the parts' reports concatenated: checked with one comparison against a report of
// the whole tree, and against the parts of a copy whose root is another.
TEST_F(Directories, PartsOfATreeConcatenatedAgainstTheWhole) {
  for (const char* directory : {"srv", "srv/tree", "srv/tree/p1", "srv/tree/p1/sub", "srv/tree/p2", "copy", "copy/p1",
                                "copy/p1/sub", "copy/p2"})
    tree.make_directory(directory);
  for (const char* top : {"srv/tree", "copy"}) {
    file(std::string(top) + "/p1/a", "alpha");
    file(std::string(top) + "/p1/sub/b", "bravo");
    file(std::string(top) + "/p2/c", "charlie");
    file(std::string(top) + "/p2/d", "delta");
  }
  const std::string whole = report(FENSUM_TREE_BINARY, "srv", {"fensum-tree", "tree"}, "whole.txt");
  // Each part's report made on its own, then the parts' reports one after the other.
  const auto parts = [&](const std::string& directory, const std::string& top, const std::string& name) {
    std::string text;
    for (const char* part : {"p1", "p2"})
      text += (std::stringstream() << std::ifstream(report(FENSUM_TREE_BINARY, directory,
                                                           {"fensum-tree", top + "/" + part}, "part.txt"),
                                                    std::ios::binary)
                                          .rdbuf())
                  .str();
    tree.write(name, text);
    return tree / name;
  };
  const std::string srv_parts = parts("srv", "tree", "srv-parts.txt");
  const std::string copy_parts = parts("", "copy", "copy-parts.txt");
  const std::string same = "copy intact: 4 files\n4 same\n";
  // fensum-tree names files by their absolute paths: the roots are given so.
  const std::string root_srv = "--root-a=" + (tree / "srv/tree"), root_copy = "--root-b=" + (tree / "copy");
  ProgramRun run = compare({root_srv, "--root-b=" + (tree / "srv/tree"), srv_parts, whole});
  EXPECT_EQ(run.out, same);
  EXPECT_EQ(run.status, 0) << run.err;
  run = compare({root_srv, root_copy, whole, copy_parts});
  EXPECT_EQ(run.out, same);
  EXPECT_EQ(run.status, 0) << run.err;

  // One file of one part of the copy corrupted, its size kept.
  file("copy/p2/c", "charlid");
  run = compare({root_srv, root_copy, whole, parts("", "copy", "copy-parts.txt")});
  EXPECT_EQ(run.out,
            "copy differs: 1 of 4 files\n"
            "p2/c: contents differ: 16-bit CRC 38D3 -> F812, 32-bit CRC 6EDB45A6 -> 19DC7530\n"
            "3 same, 1 contents differ\n");
  EXPECT_EQ(run.status, 1) << run.err;
}

}  // namespace

namespace {

TEST_F(Directories, TheAnswerAtAGlance) {
  // A copy made in a zone five hours behind, that lost sound/, has photos/ spelt Photos/, and one
  // file changed.
  for (const char* directory : {"a", "a/sound", "a/sound/deep", "a/photos", "b", "b/Photos"})
    tree.make_directory(directory);
  for (int i = 0; i < 21; ++i) file("a/sound/s" + std::to_string(i) + ".wav", "sound " + std::to_string(i));
  file("a/sound/deep/d.wav", "deep");
  for (const char* side : {"a/photos/", "b/Photos/"})
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) file(std::string(side) + name, name);
  for (const char* side : {"a/", "b/"}) {
    tree.write(std::string(side) + "notes.txt", "notes");
    tree.set_mtime(std::string(side) + "notes.txt",
                   side[0] == 'a' ? utc_time(2026, 12, 6, 12, 36, 20) : utc_time(2026, 12, 6, 7, 36, 20));
  }
  file("a/changed", "one");
  file("b/changed", "two");
  const ProgramRun run = compare({"a", "b"});
  EXPECT_EQ(run.out,
            "copy differs: 26 of 27 files\n"
            "changed: contents differ: 16-bit CRC 56DC -> C627, 32-bit CRC 7A6C86F1 -> 11CA8A66\n"
            "notes.txt: stamp only: 2026-12-06 12:36:20 -> 2026-12-06 07:36:20\n"
            "photos/: renamed in B to Photos/ (3 files)\n"
            "sound/: only in A (22 files)\n"
            "1 contents differ, 1 stamp only, 22 only in A, 3 renamed\n"
            "every stamp-only difference is -5 hours: --zone-offset=-5 would account for them\n");
  EXPECT_EQ(run.status, 1);
  // The offset it names clears them; scripts still get a line per file.
  EXPECT_EQ(compare({"--zone-offset=-5", "a", "b"}).out.find("notes.txt"), std::string::npos);
  const ProgramRun tsv = compare({"--format=tsv", "a", "b"});
  EXPECT_EQ(std::count(tsv.out.begin(), tsv.out.end(), '\n'), 27);
  EXPECT_NE(tsv.out.find("only_a\tsound/deep/d.wav\t"), std::string::npos);
  // Colour where asked (or on a terminal), never where NO_COLOR is set and it is not asked.
  const ProgramRun colour = compare({"--color=always", "b", "b"});
  EXPECT_EQ(colour.out, "\x1b[1m\x1b[32mcopy intact: 5 files\x1b[0m\n5 same\n");
  const ProgramRun coloured_line = compare({"--color=always", "--ignore-stamps", "a/photos", "b/Photos"});
  EXPECT_EQ(coloured_line.out, "\x1b[1m\x1b[32mcopy intact: 3 files\x1b[0m\n3 same\n");
  RunOptions no_colour;
  no_colour.env.push_back("NO_COLOR=1");
  EXPECT_EQ(compare({"--color=auto", "b", "b"}, no_colour).out, "copy intact: 5 files\n5 same\n");
  const ProgramRun red = compare({"--color=always", "a/photos", "a/sound"});
  EXPECT_NE(red.out.find("\x1b[1m\x1b[31mcopy differs: 25 of 25 files\x1b[0m\n"), std::string::npos) << red.out;
  EXPECT_NE(red.out.find("1.jpg\x1b[33m: only in A\x1b[0m\n"), std::string::npos) << red.out;
  EXPECT_EQ(compare({"--color=sometimes", "a", "b"}).status, 2);
}

// Ways a corrupted, lost or unread file once compared as "same": each must end in a difference (1)
// or trouble (2), and an intact copy in 0.
class NoFalseSame : public Directories {
 protected:
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The reports of the programs run in each directory, appended one after another into name.
  std::string appended(const char* binary, const std::vector<std::pair<std::string, std::vector<std::string>>>& runs,
                       const std::string& name) {
    std::string text;
    for (const auto& [directory, words] : runs) text += read(report(binary, directory, words, name));
    tree.write(name, text);
    return tree / name;
  }
};

// A saved fensum-tree report is paired as it is read, beside the tree or another report, in the
// order its walk took (a directory's files before its subdirectories, "b.txt" and "b-c/" around
// "b/"); one that turns out otherwise (a run appended, names shown out of their order) is read
// again the other way. Each answer is also held against the in-memory one under a tiny bound.
TEST_F(NoFalseSame, SavedReportsPairAsTheyAreReadOrAreReadAgain) {
  for (const char* directory : {"o", "o/b", "o/b-c", "c", "c/b", "c/b-c", "n", "n/d"}) tree.make_directory(directory);
  for (const char* name : {"b.txt", "b/y", "b-c/x", "b0", "a"}) {
    file(std::string("o/") + name, name);
    file(std::string("c/") + name, std::string(name) == "b/y" ? "changed" : name);
  }
  // Shown as "?x" after "!x", walked before it.
  file("n/d/\x01x", "one");
  file("n/d/!x", "two");
  const std::string o = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "o"}, "o.txt");
  const std::string c = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "c"}, "c.txt");
  const std::string n = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "n"}, "n.txt");
  tree.write("o2.txt", read(o) + read(o));
  struct Case {
    std::vector<std::string> words;
    int status;
  };
  const Case cases[] = {
      {{o, c}, 1},   {{o, "c"}, 1}, {{"c", o}, 1}, {{tree / "o2.txt", c}, 1}, {{c, tree / "o2.txt"}, 1},
      {{n, "n"}, 0}, {{"n", n}, 0}, {{n, n}, 0}};
  for (const Case& test : cases) {
    const ProgramRun run = compare(test.words);
    EXPECT_EQ(run.status, test.status) << test.words[0] << " " << test.words[1] << "\n" << run.out << run.err;
    EXPECT_EQ(run.out.find("b/y: contents differ") != std::string::npos, test.status == 1) << run.out;
  }
}

TEST_F(NoFalseSame, AppendedRunsFromDifferentDirectories) {
  for (const char* directory : {"o", "o/sub", "c", "c/sub"}) tree.make_directory(directory);
  file("o/x", "one\n");
  file("o/sub/x", "two\n");
  file("c/x", "CORRUPTED\n");
  file("c/sub/x", "two\n");
  const std::string fensum_binary = fensum_path();
  const char* fensum = fensum_binary.c_str();
  const std::string a = appended(fensum, {{"o", {"fensum", "*"}}, {"o/sub", {"fensum", "*"}}}, "a.txt");
  const std::string b = appended(fensum, {{"c", {"fensum", "*"}}, {"c/sub", {"fensum", "*"}}}, "b.txt");
  const std::string expected =
      "copy differs: 1 of 2 files\n"
      "x: contents differ: size 4 -> 10, 16-bit CRC 9ED7 -> 230B, 32-bit CRC F817A89F -> 16CBF668\n"
      "1 same, 1 contents differ\n";
  for (const std::string& other : {b, tree / "c"}) {
    const ProgramRun run = compare({a, other});
    EXPECT_EQ(run.out, expected) << other << run.err;
    EXPECT_EQ(run.status, 1) << other;
  }
}

TEST_F(NoFalseSame, CutLostUnreadAndLeftOut) {
  for (const char* directory : {"o", "o/2024", "o/2025", "p", "p/2024", "p/2025", "o/2024/real", "e"})
    tree.make_directory(directory);
  for (const char* top : {"o", "p"})
    for (const char* year : {"2024", "2025"}) file(std::string(top) + "/" + year + "/index.txt", year);
  ASSERT_EQ(::symlink("real", (tree / "o/2024/link").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent", (tree / "p/2024/link").c_str()), 0);  // a link to no directory
  // Several DIRs of one run, against a copy and against themselves.
  const std::string a = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "o/2024", "o/2025"}, "a.txt");
  const std::string b = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "p/2024", "p/2025"}, "b.txt");
  const ProgramRun copy = compare({a, b});
  EXPECT_EQ(copy.out, "copy differs: 1 of 3 files\n2024/link: left out in A: Link to a directory not followed... " +
                          tree / "o/2024/link" + "\n2 same, 1 left out\n");
  EXPECT_EQ(copy.status, 1);
  EXPECT_EQ(compare({a, a}).status, 0);
  // The report cut after its first block: its end line is missing.
  const std::string whole = read(a);
  tree.write("cut.txt", whole.substr(0, whole.find("\n\n", whole.find("Bytes Processed")) + 2));
  const ProgramRun cut = compare({"cut.txt", "o"});
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("report cut off"), std::string::npos) << cut.err;
  // A report of the earlier fensum-tree has no end line: read as it is, with a note.
  std::string old = whole.substr(0, whole.rfind("\nEnd of the report... "));
  old.replace(old.find("Version 2.1,tree"), 16, "Version 2.0,tree");
  tree.write("old.txt", old);
  const ProgramRun earlier = compare({"old.txt", a});
  EXPECT_EQ(earlier.status, 0) << earlier.out;
  EXPECT_EQ(earlier.err,
            "fensum-compare: old.txt: written by an earlier fensum-tree, whose runs have no end line: a report cut "
            "short would not be noticed\n");
  // A run that saw no tree, against an empty directory and against itself.
  RunOptions options;
  options.directory = tree.path();
  options.stdout_path = tree / "none.txt";
  EXPECT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "nonexistent"}, options).status, 2);
  for (const std::vector<std::string>& words : {std::vector<std::string>{"none.txt", "e"}, {"none.txt", "none.txt"}}) {
    const ProgramRun none = compare(words);
    EXPECT_EQ(none.status, 2) << words[1];
    EXPECT_TRUE(none.out.starts_with("copy not checked: a side was not read whole (")) << none.out;
    EXPECT_NE(none.err.find("did not find its DIR nonexistent"), std::string::npos) << none.err;
  }
  // An empty word names nothing: never the current directory.
  const ProgramRun empty = compare({"", "e"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err.substr(0, empty.err.find('\n')),
            "fensum-compare: an empty word '' names no report and no directory");
  const ProgramRun tree_empty = run_program(FENSUM_TREE_BINARY, {"fensum-tree", ""}, options);
  EXPECT_EQ(tree_empty.status, 2);
  EXPECT_EQ(tree_empty.err, "fensum-tree: an empty DIR '' names no directory\n");
}

TEST_F(NoFalseSame, DescriptorsThatRunOutAreTroubleNeverADifference) {
  if (under_emulator()) GTEST_SKIP() << "the emulator needs descriptors of its own";
  // Two alike trees walked with few descriptors: the same, or trouble that says why; never a list of
  // files that the walk could not get to.
  for (const char* side : {"d", "e"})
    for (int i = 0; i < 10; ++i) {
      tree.make_directory(std::string(side) + "/s" + std::to_string(i));
      for (int j = 0; j < 10; ++j)
        file(std::string(side) + "/s" + std::to_string(i) + "/f" + std::to_string(j), std::to_string(i * 10 + j));
    }
  for (const int limit : {5, 6, 7, 8, 10, 16}) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers test memory they report on through a pipe of their own, which a program that
    // has taken every descriptor but a few leaves them without: they then report a bad object.
    if (limit < 8) continue;
#endif
    RunOptions options;
    options.max_open_files = limit;
    const ProgramRun run = compare({"d", "e"}, options);
    if (run.status == 0) {
      EXPECT_EQ(run.out, "copy intact: 100 files\n100 same\n") << limit;
    } else {
      EXPECT_EQ(run.status, 2) << limit << "\n" << run.out;
      EXPECT_NE(run.err.find("too many open files"), std::string::npos) << limit << "\n" << run.err;
    }
  }
}

TEST_F(NoFalseSame, TwinsAndANameEndingInNotFound) {
  for (const char* directory : {"o", "c"}) tree.make_directory(directory);
  file("o/a\x01", "dup");
  file("o/a\x02", "dup");
  file("c/a\x01", "dup");
  file("o/x Not found", "x");
  file("c/x Not found", "x");
  // Held by another process, the file cannot be opened: its line is a can't-open line.
  const int held = ::open((tree / "c/x Not found").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string b = report(FENSUM_TREE_BINARY, "", {"fensum-tree", "c"}, "b.txt");
  ::close(held);
  const ProgramRun run = compare({"o", b});
  EXPECT_EQ(run.out,
            "copy differs: 2 of 2 files\n"
            "a?: ambiguous: 2 files shown as this path in A\n"
            "x Not found: unreadable in B: Can't open the file... " +
                tree / "c/x Not found" + "\n1 unreadable, 1 ambiguous\n");
  EXPECT_EQ(run.status, 1);
  // Two walked trees: the names as they are, a control character never a literal '?'.
  for (const char* directory : {"p", "q"}) tree.make_directory(directory);
  file("p/f\nx.txt", "same");
  file("q/f?x.txt", "same");
  const ProgramRun real = compare({"p", "q"});
  EXPECT_EQ(real.out,
            "copy differs: 1 of 1 file\n"
            "f?x.txt: renamed in B to f?x.txt\n"
            "1 renamed\n");
  EXPECT_EQ(real.status, 1);
}

}  // namespace

namespace {

// The property of the comparison with the built programs, on random trees written to disk: every
// form of the original (the directory itself, fensum-tree's report of it and of its top
// directories as DIRs, fensum run in each directory and appended) against every form of a copy with
// one damage done, or none. The status is 0 exactly when nothing was damaged (unless two files show
// as one path to a report: then 1); never 2. FENSUM_PROPERTY_TREES sets how many trees (6 by
// default), FENSUM_PROPERTY_SEED the first seed.
class RandomTrees : public NoFalseSame {
 protected:
  void write_tree(const random_trees::Tree& t, const std::string& root) {
    tree.make_directory(root);
    for (const std::string& directory : t.directories) tree.make_directory(root + "/" + directory);
    for (const random_trees::File& f : t.files) file(root + "/" + f.directory + "/" + f.name, f.data);
  }
  // The forms of the tree at root (below the test's tree), each a word for fensum-compare.
  std::vector<std::string> forms(const random_trees::Tree& t, const std::string& root) {
    std::vector<std::string> words{root};
    words.push_back(report(FENSUM_TREE_BINARY, "", {"fensum-tree", root}, root + "-tree.txt"));
    std::vector<std::string> dirs{"fensum-tree"};
    for (const std::string& top : t.tops) dirs.push_back(root + "/" + top);
    words.push_back(report(FENSUM_TREE_BINARY, "", dirs, root + "-dirs.txt"));
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    const std::vector<std::string> every_file{"fensum", "*"};
    for (const std::string& directory : t.directories)
      if (std::any_of(t.files.begin(), t.files.end(),
                      [&](const random_trees::File& f) { return f.directory == directory; }))
        runs.emplace_back(root + "/" + directory, every_file);
    words.push_back(appended(fensum_path().c_str(), runs, root + "-checkers.txt"));
    return words;
  }
};

bool shown_alike(const random_trees::Tree& t) {
  std::set<std::string> keys;
  for (const random_trees::File& f : t.files)
    if (!keys.insert(shown(f.directory + "/" + f.name)).second) return true;
  return false;
}

TEST_F(RandomTrees, StatusIsZeroExactlyWhenNothingWasDamaged) {
  const std::uint64_t trees = random_trees::from_environment("FENSUM_PROPERTY_TREES", 6);
  const std::uint64_t first_seed = random_trees::from_environment("FENSUM_PROPERTY_SEED", 31);
  std::uint64_t comparisons = 0, failures = 0;
  for (std::uint64_t seed = first_seed; seed < first_seed + trees && failures < 5; ++seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::size_t serial = 0;
    const random_trees::Tree original = random_trees::random_tree(rng, serial);
    random_trees::Tree copy = original;
    auto what = static_cast<random_trees::Damage>(random_trees::below(rng, 5));
    if (!random_trees::damage(rng, copy, what, serial)) what = random_trees::Damage::none;
    std::string o = std::to_string(seed), c = o;
    o.insert(0, 1, 'o');
    c.insert(0, 1, 'c');
    write_tree(original, o);
    write_tree(copy, c);
    const std::vector<std::string> forms_a = forms(original, o), forms_b = forms(copy, c);
    for (std::size_t i = 0; i < forms_a.size(); ++i)
      for (std::size_t j = 0; j < forms_b.size(); ++j) {
        std::vector<std::string> words;
        words.reserve(3);  // and the program's name
        words.push_back(forms_a[i]);
        words.push_back(forms_b[j]);
        const ProgramRun run = compare(std::move(words));
        ++comparisons;
        const bool both_walked = i == 0 && j == 0;
        const int expected = what != random_trees::Damage::none || (!both_walked && shown_alike(original)) ? 1 : 0;
        if (run.status == expected) continue;
        ++failures;
        ADD_FAILURE() << "seed " << seed << ": " << random_trees::DAMAGE_NAMES[static_cast<int>(what)] << ", "
                      << forms_a[i] << " against " << forms_b[j] << ": status " << run.status << ", expected "
                      << expected << "\n"
                      << run.out << run.err;
      }
  }
  std::printf("%llu trees, %llu comparisons, %llu failures\n", static_cast<unsigned long long>(trees),
              static_cast<unsigned long long>(comparisons), static_cast<unsigned long long>(failures));
}

}  // namespace
