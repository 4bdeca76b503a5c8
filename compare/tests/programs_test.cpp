// fensum-compare on reports that the built fensum and fensumd print of small trees made here, with
// TZ=UTC and last-write times set by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compare/tests/bounded_run.h"
#include "compare/tests/fragments.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Runs the built comparison program as a child process on report files in a temporary directory
// and checks its output, error text and exit status: 0 for reports that agree, 1 for differences,
// 2 for trouble. The tests build small trees, have fensum or fensumd write reports of them, and
// compare these with reports of changed, copied or mirrored trees. A report shows the tree as it
// was during its run, so a test that changes a tree in place has to write the first report before
// the change. Damaged and very large reports are written as text.
constexpr bool SANITIZER = true;
#elif defined(__has_feature)
constexpr bool SANITIZER = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool SANITIZER = false;
#endif

namespace {

const std::time_t STAMP = utc_time(1992, 7, 25, 14, 5, 36);

class Compare : public ::testing::Test {
 protected:
  // The tree the copies start from: names that fensumd shows as they are, upper-cased and as
  // aliases, in two directories.
  void make_tree(const TempTree& tree, const std::string& top) const {
    tree.make_directory(top);
    tree.make_directory(top + "/sub");
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"CHECK.TXT", "123456789"},
                                                          {"notes.md", "some notes\n"},
                                                          {"Summer Holiday.jpeg", "not really a picture"},
                                                          {"sub/a.dat", std::string(40000, 'a')},
                                                          {"sub/b.dat", "bravo"},
                                                          {"sub/empty", ""}}) {
      tree.write(top + "/" + name, bytes);
      tree.set_mtime(top + "/" + name, STAMP);
    }
  }
  // A report of the tree at top, as the program at binary prints it run in that directory.
  std::string report(const std::string& binary, const std::string& top, const std::string& name,
                     std::vector<std::string> env = {}) const {
    const std::string out = tree / name;
    RunOptions options;
    options.directory = tree / top;
    options.stdout_path = out;
    options.env = std::move(env);
    const bool dos = binary == FENSUMD_BINARY;
    const ProgramRun run =
        run_program(binary, {dos ? "fensumd" : "fensum", dos ? "*.*" : "*", dos ? "sub/*.*" : "sub/*"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }
  ProgramRun compare(std::vector<std::string> words, long long max_address_space = 0) const {
    words.insert(words.begin(), "fensum-compare");
    RunOptions options;
    options.directory = tree.path();
    options.max_address_space = max_address_space;
    const ProgramRun run = run_program(FENSUM_COMPARE_BINARY, words, options);
    // Under a bound of a few entries, through temporary files, the answer is the same.
    if (max_address_space == 0 && std::find(words.begin(), words.end(), "-") == words.end()) {
      expect_bounded_alike(words, options, run);
    }
    return run;
  }
  // A report of fensum run in directory on the patterns.
  std::string report_of(const std::string& directory, std::vector<std::string> words, const std::string& name) const {
    RunOptions options;
    options.directory = tree / directory;
    options.stdout_path = tree / name;
    words.insert(words.begin(), "fensum");
    run_program(fensum_path(), words, options);
    return tree / name;
  }
  std::string slurp(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void spit(const std::string& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

  TempTree tree;
};

// The answer of two reports that agree on n files: "copy intact: n files", then "n same".
std::string all_same(int n) { return "copy intact: " + std::to_string(n) + " files\n" + std::to_string(n) + " same\n"; }

TEST_F(Compare, CopyWithEveryKindOfChange) {
  make_tree(tree, "data");
  const std::string here = report(fensum_path(), "data", "here.txt");
  std::filesystem::create_directories(tree / "copy/of");
  std::filesystem::copy(tree / "data", tree / "copy/of/data", std::filesystem::copy_options::recursive);
  for (const std::string name : {"CHECK.TXT", "notes.md", "Summer Holiday.jpeg", "sub/a.dat", "sub/b.dat", "sub/empty"})
    tree.set_mtime("copy/of/data/" + name, STAMP);
  tree.write("copy/of/data/sub/a.dat", std::string(39999, 'a') + "b");  // changed in place, same size
  tree.set_mtime("copy/of/data/sub/a.dat", STAMP);
  tree.set_mtime("copy/of/data/notes.md", STAMP + 3600);  // touched
  std::filesystem::remove(tree / "copy/of/data/sub/b.dat");
  tree.write("copy/of/data/added", "new");
  tree.set_mtime("copy/of/data/added", STAMP);
  std::filesystem::rename(tree / "copy/of/data/CHECK.TXT", tree / "copy/of/data/sub/check.txt");
  const std::string there = report(fensum_path(), "copy/of/data", "there.txt");

  const ProgramRun run = compare({"here.txt", "there.txt"});
  EXPECT_EQ(run.out,
            "copy differs: 4 of 7 files\n"
            "added: only in B\n"
            "CHECK.TXT: renamed in B to SUB/check.txt\n"
            "notes.md: stamp only: 1992-07-25 14:05:36 -> 1992-07-25 15:05:36\n"
            "SUB/a.dat: contents differ: 16-bit CRC AD4F -> AC0F, 32-bit CRC F3DDB8F7 -> 6AD4E94D\n"
            "SUB/b.dat: only in A\n2 same, 1 contents differ, 1 stamp only, 1 only in A, 1 only in B, 1 renamed\n"
            "every stamp-only difference is 1 hour: --zone-offset=1 would account for them\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);

  const ProgramRun stamps_ignored = compare({"--ignore-stamps", "here.txt", "there.txt"});
  EXPECT_EQ(stamps_ignored.out.find("notes.md"), std::string::npos);
  EXPECT_NE(stamps_ignored.out.find("\n3 same, 1 contents differ, 1 only in A,"), std::string::npos);
}

TEST_F(Compare, SameTreeIsStatusZeroWhateverReportedIt) {
  make_tree(tree, "data");
  make_tree(tree, "Mirror");
  const std::string a = report(fensum_path(), "data", "a.txt");
  const std::string table[][2] = {
      {a, report(fensum_path(), "data", "again.txt")},
      {a, report(FENSUMD_BINARY, "Mirror", "dos.txt")},
      {report(FENSUMD_BINARY, "data", "dos_here.txt"), report(fensum_path(), "Mirror", "long_there.txt")},
  };
  std::string crlf_report = tree / "crlf.txt";
  spit(crlf_report, crlf(slurp(a)));
  std::string appended = tree / "appended.txt";
  spit(appended, slurp(report(fensum_path(), "data", "first.txt")) + slurp(a));
  for (const auto& [x, y] : table) {
    for (const auto& pair : {std::pair{x, y}, std::pair{y, x}, std::pair{crlf_report, y}, std::pair{x, appended}}) {
      const ProgramRun run = compare({"--stamps", pair.first, pair.second});
      EXPECT_EQ(run.out, all_same(6)) << pair.first << " against " << pair.second;
      EXPECT_EQ(run.status, 0) << run.err;
    }
  }
}

TEST_F(Compare, StampsOfClocksHoursApart) {
  make_tree(tree, "data");
  const std::string utc = report(fensum_path(), "data", "utc.txt");
  const std::string east = report(fensum_path(), "data", "east.txt", {"TZ=UTC-3"});
  EXPECT_EQ(compare({"--stamps", utc, east}).status, 1);
  const ProgramRun offset = compare({"--stamps", "--stamp-offset=3", utc, east});
  EXPECT_EQ(offset.out, all_same(6));
  EXPECT_EQ(offset.status, 0);
  EXPECT_EQ(compare({"--stamps", "--stamp-offset", "-3", east, utc}).status, 0);
}

TEST_F(Compare, ReportOnStandardInput) {
  make_tree(tree, "data");
  const std::string saved = report(fensum_path(), "data", "saved.txt");
  auto quoted = [](const std::string& program) {
    std::string words;
    for (const std::string& w : program_words(program)) words += "'" + w + "' ";
    return words;
  };
  const std::string command = "cd '" + (tree / "data") + "' && " + quoted(fensum_path()) + "'*' 'sub/*' | " +
                              quoted(FENSUM_COMPARE_BINARY) + "'" + saved + "' -";
  const ProgramRun run = run_program("/bin/sh", {"sh", "-c", command});
  EXPECT_EQ(run.out, all_same(6));
  EXPECT_EQ(run.status, 0);
}

TEST_F(Compare, TroubleIsStatusTwo) {
  make_tree(tree, "data");
  const std::string good = report(fensum_path(), "data", "good.txt");
  spit(tree / "notes.txt", "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nhello\n");
  const std::string cut = slurp(good);
  spit(tree / "cut.txt", cut.substr(0, cut.find("Bytes Processed")));
  // Memory that ran out after the run printed its first block, and before it printed any.
  spit(tree / "short.txt",
       cut.substr(0, cut.find("\n\n", cut.find("Bytes Processed")) + 2) + "Memory allocation error\n");
  spit(tree / "none.txt",
       cut.substr(0, cut.find("\n\n", cut.find("Command line entered:")) + 2) + "Memory allocation error\n");
  const struct {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"good.txt", "notes.txt"},
       "fensum-compare: notes.txt:3: expected \"Command line entered:\" or the usage text after the banner\n"},
      {{"cut.txt", "good.txt"}, "fensum-compare: cut.txt:7: report cut off in the middle of a line\n"},
      {{"short.txt", "good.txt"},
       "fensum-compare: short.txt:10: the run was cut short by \"Memory allocation error\" after 1 file: the rest of "
       "it was never read\n"},
      {{"good.txt", "none.txt"},
       "fensum-compare: none.txt:6: the run ended in \"Memory allocation error\" before it read any file\n"},
      {{"good.txt", "missing.txt"}, "fensum-compare: missing.txt: No such file or directory\n"},
      // Words of the command line are shown as the programs show names.
      {{"good.txt", "gone\x1b[2J\xE2\x80\xAE\xC2\x9B.txt"},
       "fensum-compare: gone?[2J??.txt: No such file or directory\n"},
      {{"--frob\xE2\x80\xA8nicate", "good.txt", "good.txt"}, "fensum-compare: unrecognized option '--frob?nicate'\n"},
      {{"--root-a=/elsewhere", "good.txt", "good.txt"},
       "fensum-compare: good.txt:6: " + (tree / "data") + "/CHECK.TXT is not below /elsewhere\n"},
      {{"good.txt"}, "fensum-compare: missing operand after 'good.txt'\n"},
      {{"--frobnicate", "good.txt", "good.txt"}, "fensum-compare: unrecognized option '--frobnicate'\n"},
      {{"--stamp-offset=1.5", "good.txt", "good.txt"},
       "fensum-compare: invalid number of hours '1.5': a whole number from -26 to 26\n"},
      {{"--stamps", "--ignore-stamps", "good.txt", "good.txt"},
       "fensum-compare: --stamps and --ignore-stamps exclude each other\n"},
      {{"-", "-"}, "fensum-compare: only one report can be standard input\n"},
      {{"good.txt", "good.txt", "good.txt"}, "fensum-compare: extra operand 'good.txt'\n"},
      {{"--root-a"}, "fensum-compare: option '--root-a' requires an argument\n"},
      {{"--stamps=yes", "good.txt", "good.txt"}, "fensum-compare: option '--stamps' doesn't allow an argument\n"},
      {{"--memory=12X", "good.txt", "good.txt"}, "fensum-compare: invalid size '12X'\n"},
      {{"--memory=0", "good.txt", "good.txt"}, "fensum-compare: invalid size '0'\n"},
      {{"--memory=101%", "good.txt", "good.txt"}, "fensum-compare: invalid size '101%'\n"},
      // A line longer than the bound is not held: it fails where it is.
      {{"--memory=20", "good.txt", "notes.txt"},
       "fensum-compare: good.txt:2: line longer than 20 bytes: not a report\n"
       "fensum-compare: notes.txt:2: line longer than 20 bytes: not a report\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = compare(c.words);
    EXPECT_EQ(run.status, 2) << c.words[0];
    EXPECT_EQ(run.out, "") << c.words[0];
    EXPECT_EQ(run.err.substr(0, run.err.find("Try '")), c.err) << c.words[0];
  }
  // After "--" a word that begins with a dash is a report.
  EXPECT_EQ(compare({"--", "--stamps", "good.txt"}).err, "fensum-compare: --stamps: No such file or directory\n");
}

// --memory with the usual suffixes: any bound gives the same answer.
TEST_F(Compare, MemoryBoundsOfEveryForm) {
  make_tree(tree, "data");
  const std::string good = report(fensum_path(), "data", "good.txt");
  const ProgramRun plain = compare({good, "data"});
  for (const char* size :
       {"--memory=3000", "--memory=4k", "--memory=64KiB", "--memory=1M", "--memory=1GB", "--memory=5%"}) {
    const ProgramRun run = compare({size, good, "data"});
    EXPECT_EQ(run.out, plain.out) << size;
    EXPECT_EQ(run.status, plain.status) << size << ": " << run.err;
  }
}

TEST_F(Compare, HelpAndVersion) {
  const ProgramRun help = compare({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: fensum-compare [OPTION]... REPORT_A REPORT_B\n", 0), 0u);
  const ProgramRun version = compare({"--version"});
  EXPECT_EQ(version.out, "fensum-compare " FENSUM_VERSION "\n");
  EXPECT_EQ(version.status, 0);
}

}  // namespace

namespace {

// Two files shown as one path (case twins of a directory, upper-cased in the report): the copy of
// one of them is corrupted, and the comparison says so instead of "same".
TEST_F(Compare, CorruptedTwinIsNotHidden) {
  for (const std::string top : {"data", "copy"}) {
    tree.make_directory(top);
    tree.make_directory(top + "/Foo");
    tree.make_directory(top + "/foo");
    tree.write(top + "/Foo/x.txt", top == "data" ? "upper" : "upper, corrupted");
    tree.write(top + "/foo/x.txt", "lower");
  }
  const ProgramRun run =
      compare({report_of("data", {"Foo/*", "foo/*"}, "a.txt"), report_of("copy", {"Foo/*", "foo/*"}, "b.txt")});
  EXPECT_EQ(run.out,
            "copy differs: 1 of 1 file\n"
            "FOO/x.txt: ambiguous: 2 files shown as this path in A, 2 files shown as this path in B\n1 ambiguous\n");
  EXPECT_EQ(run.status, 1);
}

// The root of a report is the directory it ran in: a saved report of 2024 against today's tree,
// which has 2025 as well, and a copy that lost a subdirectory.
TEST_F(Compare, TheRootIsWhereEachRunRan) {
  for (const std::string name : {"then/2024/img1.jpg", "then/2024/img2.jpg", "now/2024/img1.jpg", "now/2024/img2.jpg",
                                 "now/2025/img9.jpg", "lost/sub/a", "lost/sub/deep/b", "kept/sub/a"}) {
    std::filesystem::create_directories(std::filesystem::path(tree / name).parent_path());
    tree.write(name, name.substr(name.find('/')));
    tree.set_mtime(name, STAMP);
  }
  tree.write("kept/sub/a", "changed");
  tree.set_mtime("kept/sub/a", STAMP);
  const ProgramRun moved =
      compare({report_of("then", {"2024/*"}, "then.txt"), report_of("now", {"2024/*", "2025/*"}, "now.txt")});
  EXPECT_EQ(moved.out,
            "copy differs: 1 of 3 files\n"
            "2025/: only in B (1 file)\n"
            "2 same, 1 only in B\n");
  const std::string CHANGED =
      "contents differ: size 6 -> 7, 16-bit CRC 5E64 -> AA61, 32-bit CRC C651AA1C -> A3F33DFA\n";
  const std::string SUMMARY = "1 contents differ, 1 only in A\n";
  const ProgramRun lost = compare(
      {report_of("lost", {"sub/*", "sub/deep/*"}, "lost.txt"), report_of("kept", {"sub/*", "sub/deep/*"}, "kept.txt")});
  EXPECT_EQ(lost.out, "copy differs: 2 of 2 files\nSUB/a: " + CHANGED + "SUB/DEEP/: only in A (1 file)\n" + SUMMARY);
  // The root given as the directory is spelt on disk, where the reports show it upper-cased.
  EXPECT_EQ(compare({"--root-a=" + (tree / "lost/sub"), "--root-b=" + (tree / "kept/sub"), "lost.txt", "kept.txt"}).out,
            "copy differs: 2 of 2 files\na: " + CHANGED + "DEEP/: only in A (1 file)\n" + SUMMARY);
}

TEST_F(Compare, ForScripts) {
  make_tree(tree, "data");
  const std::string a = report(fensum_path(), "data", "a.txt");
  tree.write("data/notes.md", "other notes\n");
  tree.set_mtime("data/notes.md", STAMP);
  const std::string b = report(fensum_path(), "data", "b.txt");
  for (const std::string quiet : {"-s", "--silent", "-qs"}) {
    const ProgramRun run = compare({quiet, a, b});
    EXPECT_EQ(run.out, "") << quiet;
    EXPECT_EQ(run.status, 1) << quiet;
    EXPECT_EQ(compare({quiet, a, a}).status, 0) << quiet;
  }
  const ProgramRun tsv = compare({"--format=tsv", a, b});
  EXPECT_EQ(tsv.out,
            "contents\tnotes.md\tnotes.md\t11\t13F3\tB12B58CE\t1992-07-25T14:05:36\t12\t03EB\tFDFE48E4\t"
            "1992-07-25T14:05:36\t\t\n");
  EXPECT_EQ(tsv.status, 1);
  EXPECT_EQ(compare({"--format", "csv", a, b}).err.substr(0, 58),
            "fensum-compare: unknown format 'csv': the only one is tsv\n");
}

// Memory or threads that cannot be had end the run with one line and status 2, or it completes;
// it never aborts.
TEST_F(Compare, NoAbortWhenMemoryOrThreadsRunOut) {
  if (SANITIZER) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
  if (under_emulator()) GTEST_SKIP() << "the emulator needs the address space";
  std::string text_a = run_head(), text_b = run_head();
  for (int i = 0; i < 20000; ++i) {
    const std::string path = "/data/file" + std::to_string(i);
    text_a += block(path, 100, 1, static_cast<std::uint32_t>(i));
    text_b += block(path, 100, 1, static_cast<std::uint32_t>(i == 777 ? 1 : i));
  }
  spit(tree / "a.txt", text_a);
  spit(tree / "b.txt", text_b);
  const std::string expected =
      "copy differs: 1 of 20,000 files\n"
      "file777: contents differ: 32-bit CRC 00000309 -> 00000001\n"
      "19,999 same, 1 contents differ\n";
  ASSERT_EQ(compare({"a.txt", "b.txt"}).out, expected);

  // A line that never ends fails once it is too long, long before memory runs out.
  const ProgramRun zero = compare({"/dev/zero", "a.txt"}, 1ll << 30);
  EXPECT_EQ(zero.err, "fensum-compare: /dev/zero:1: line longer than 64 MiB: not a report\n");
  EXPECT_EQ(zero.status, 2);

  bool completed = false;
  // From 8 MiB: below that the program and its libraries barely load, and the C++ library has no
  // room left for the exception that says memory ran out (its emergency pool), which no program can
  // mend; where that band lies moves with the size of the program.
  for (const long long mib : {8, 12, 16, 24, 32, 48, 64, 128, 256}) {
    const ProgramRun run = compare({"a.txt", "b.txt"}, mib << 20);
    if (run.status == 2) {
      EXPECT_EQ(run.err, "fensum-compare: out of memory\n") << mib << " MiB";
    } else {
      EXPECT_EQ(run.status, 1) << mib << " MiB: " << run.err;
      EXPECT_EQ(run.out, expected) << mib << " MiB";
      completed = completed || run.status == 1;
    }
  }
  EXPECT_TRUE(completed);

  // Threads whose stacks do not fit the address space: the reports are read one after the other.
  std::string command = "ulimit -s 4000000 && ulimit -v 2000000 && cd '" + tree.path() + "' && exec";
  for (const std::string& word : program_words(FENSUM_COMPARE_BINARY)) command += " '" + word + "'";
  const ProgramRun alone = run_program("/bin/sh", {"sh", "-c", command + " a.txt b.txt"});
  EXPECT_EQ(alone.out, expected);
  EXPECT_EQ(alone.err, "");
  EXPECT_EQ(alone.status, 1);
}

}  // namespace
