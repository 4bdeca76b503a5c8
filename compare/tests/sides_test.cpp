// fensum-compare against the lists that other programs write (an SFV file of rhash, zip archives
// of zip and of Python's zipfile), fensum-tree's SFV file verified by rhash and cksfv, excludes
// on both sides, and partial checks. The peers run as installed by CI.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compare/tests/bounded_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

bool installed(const char* program) { return ::access(program, X_OK) == 0; }

class Sides : public ::testing::Test {
 protected:
  void file(const std::string& name, std::string_view bytes) {
    tree.write(name, bytes);
    tree.set_mtime(name, utc_time(2026, 12, 6, 12, 36, 20));
  }
  // A tree "orig" and its copy "copy" with four kinds of damage: contents, a file gone, one more,
  // and one renamed.
  void make_trees() {
    for (const char* top : {"orig", "copy"})
      for (const char* directory : {"", "/sub", "/with blank"}) tree.make_directory(std::string(top) + directory);
    for (const char* top : {"orig/", "copy/"}) {
      file(std::string(top) + "a.txt", "alpha\n");
      file(std::string(top) + "sub/b.bin", "bravo\n");
      file(std::string(top) + "with blank/c d.txt", "charlie\n");
      file(std::string(top) + "empty", "");
    }
    file("orig/sub/gone.txt", "gone\n");
    file("orig/sub/old name", "renamed\n");
    file("copy/sub/b.bin", "BRAVO\n");
    file("copy/new.txt", "new\n");
    file("copy/sub/new name", "renamed\n");
  }
  ProgramRun peer(const std::string& program, std::vector<std::string> words, const std::string& directory = "") {
    words.insert(words.begin(), program);
    RunOptions options;
    options.directory = directory.empty() ? tree.path() : directory;
    return run_program(program, words, options);
  }
  ProgramRun compare(std::vector<std::string> words) {
    words.insert(words.begin(), "fensum-compare");
    RunOptions options;
    options.directory = tree.path();
    const ProgramRun run = run_program(FENSUM_COMPARE_BINARY, words, options);
    // Under a bound of a few entries, through temporary files, the answer is the same.
    if (std::find(words.begin(), words.end(), "-") == words.end()) {
      expect_bounded_alike(words, options, run);
    }
    return run;
  }
  TempTree tree;
};

TEST_F(Sides, AnSfvFileOfRhashAgainstADamagedCopyNamesTheDamage) {
  if (!installed("/usr/bin/rhash")) GTEST_SKIP() << "rhash is not installed";
  make_trees();
  const ProgramRun listed = peer("/usr/bin/rhash", {"-r", "--crc32", "-o", "orig.sfv", "orig"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const ProgramRun run = compare({"orig.sfv", "copy"});
  EXPECT_EQ(
      run.out,
      "copy differs: 4 of 7 files\n"
      "new.txt: only in B\n"
      "sub/b.bin: contents differ: 32-bit CRC A6BAA6AF -> 6D2C41E1\n"
      "sub/gone.txt: only in A\n"
      "sub/old name: renamed in B to sub/new name\n3 same, 1 contents differ, 1 only in A, 1 only in B, 1 renamed\n"
      "A held CRC-32s only (an SFV file): sizes and stamps not compared\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(compare({"orig.sfv", "orig"}).status, 0);
}

TEST_F(Sides, FensumTreesSfvFileIsVerifiedByRhashAndCksfv) {
  make_trees();
  RunOptions options;
  options.directory = tree.path();
  options.stdout_path = tree / "tree.sfv";
  const ProgramRun written = run_program(FENSUM_TREE_BINARY, {"fensum-tree", "--format=sfv", "orig"}, options);
  ASSERT_EQ(written.status, 0) << written.err;
  const ProgramRun self = compare({"tree.sfv", "orig"});
  EXPECT_EQ(self.status, 0) << self.out;
  EXPECT_NE(self.out.find("copy intact: 6 files\n6 same\n"), std::string::npos) << self.out;
  // Each peer checks every file it lists; a line per file says so.
  if (installed("/usr/bin/rhash")) {
    const ProgramRun rhash = peer("/usr/bin/rhash", {"--check", "tree.sfv"});
    EXPECT_EQ(rhash.status, 0) << rhash.out << rhash.err;
    EXPECT_NE(rhash.out.find("orig/with blank/c d.txt"), std::string::npos) << rhash.out;
  }
  if (installed("/usr/bin/cksfv")) {
    const ProgramRun cksfv = peer("/usr/bin/cksfv", {"-f", "tree.sfv"});
    EXPECT_EQ(cksfv.status, 0) << cksfv.out << cksfv.err;
    EXPECT_NE(cksfv.err.find("orig/with blank/c d.txt"), std::string::npos) << cksfv.err;
    tree.write("orig/a.txt", "ALPHA\n");
    EXPECT_NE(peer("/usr/bin/cksfv", {"-f", "tree.sfv"}).status, 0);
  }
  if (!installed("/usr/bin/rhash") || !installed("/usr/bin/cksfv")) GTEST_SKIP() << "rhash or cksfv is not installed";
}

// An SFV file is read whole, and the side beside it is held in memory too, whatever the bound: a
// directory missing from the copy is one line.
TEST_F(Sides, AnSfvSideIsComparedInMemory) {
  make_trees();
  tree.make_directory("orig/more");
  for (const char* name : {"x", "y", "z"}) file(std::string("orig/more/") + name, name);
  RunOptions options;
  options.directory = tree.path();
  options.stdout_path = tree / "orig.sfv";
  ASSERT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "--format=sfv", "orig"}, options).status, 0);
  options.stdout_path = tree / "orig.txt";
  ASSERT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "orig"}, options).status, 0);
  const ProgramRun sfv = compare({"--memory=2K", "orig.sfv", "copy"});
  EXPECT_NE(sfv.out.find("\nmore/: only in A (3 files)\n"), std::string::npos) << sfv.out;
  EXPECT_EQ(sfv.status, 1);
  // A report past the bound spills, and lists the directory alike.
  const ProgramRun report = compare({"--memory=2K", "orig.txt", "copy"});
  EXPECT_NE(report.out.find("\nmore/: only in A (3 files)\n"), std::string::npos) << report.out;
  EXPECT_EQ(report.status, 1);
}

TEST_F(Sides, ZipArchivesAgainstTheirExtraction) {
  if (!installed("/usr/bin/zip") || !installed("/usr/bin/unzip") || !installed("/usr/bin/python3"))
    GTEST_SKIP() << "zip, unzip or python3 is not installed";
  make_trees();
  file("orig/sub/caf\xc3\xa9.txt", "utf-8 name\n");
  ASSERT_EQ(peer("/usr/bin/zip", {"-qr", "../zip.zip", "."}, tree / "orig").status, 0);
  // zip with zip64 forced: every size in the central directory in a zip64 field, and zip64 end
  // records.
  ASSERT_EQ(peer("/usr/bin/zip", {"-qr", "-fz", "../zip64.zip", "."}, tree / "orig").status, 0);
  // Python's zipfile: every member's local header with zip64 fields, stamps in DOS time alone,
  // names in UTF-8.
  const ProgramRun python = peer("/usr/bin/python3", {"-c",
                                                      "import os, zipfile\n"
                                                      "with zipfile.ZipFile('python.zip', 'w') as z:\n"
                                                      "  for root, dirs, files in os.walk('orig'):\n"
                                                      "    for name in files:\n"
                                                      "      path = os.path.join(root, name)\n"
                                                      "      info = zipfile.ZipInfo.from_file(path, path[5:])\n"
                                                      "      with open(path, 'rb') as f, z.open(info, 'w', "
                                                      "force_zip64=True) as out:\n"
                                                      "        out.write(f.read())\n"});
  ASSERT_EQ(python.status, 0) << python.err;
  for (const char* archive : {"zip.zip", "zip64.zip", "python.zip"}) {
    const std::string into = std::string("x-") + archive;
    ASSERT_EQ(peer("/usr/bin/unzip", {"-q", archive, "-d", into}).status, 0) << archive;
    const ProgramRun intact = compare({archive, into});
    EXPECT_EQ(intact.out,
              "copy intact: 7 files\n7 same\n"
              "A held no 16-bit CRCs (a zip archive): the 32-bit CRCs compared\n")
        << archive;
    EXPECT_EQ(intact.status, 0) << archive;
    // The extraction damaged: a file changed, one gone, one more, one renamed, one stamp.
    tree.write(into + "/sub/b.bin", "BRAVO\n");
    tree.set_mtime(into + "/sub/b.bin", utc_time(2026, 12, 6, 12, 36, 20));
    ASSERT_EQ(::unlink((tree / into + "/sub/gone.txt").c_str()), 0);
    ASSERT_EQ(::rename((tree / into + "/sub/old name").c_str(), (tree / into + "/sub/new name").c_str()), 0);
    tree.write(into + "/new.txt", "new\n");
    tree.set_mtime(into + "/a.txt", utc_time(2026, 12, 6, 17, 36, 20));
    const ProgramRun damaged = compare({archive, into});
    EXPECT_EQ(damaged.out,
              "copy differs: 4 of 8 files\n"
              "a.txt: stamp only: 2026-12-06 12:36:20 -> 2026-12-06 17:36:20\n"
              "new.txt: only in B\n"
              "sub/b.bin: contents differ: 32-bit CRC A6BAA6AF -> 6D2C41E1\n"
              "sub/gone.txt: only in A\n"
              "sub/old name: renamed in B to sub/new name\n3 same, 1 contents differ, 1 stamp only, 1 only in A, 1 "
              "only in B, 1 renamed\n"
              "A held no 16-bit CRCs (a zip archive): the 32-bit CRCs compared\n"
              "every stamp-only difference is 5 hours: --zone-offset=5 would account for them\n")
        << archive;
    EXPECT_EQ(damaged.status, 1) << archive;
  }
}

TEST_F(Sides, MembersOutsideTheRootTwiceNamedAndDamagedArchives) {
  if (!installed("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  tree.make_directory("x");
  file("x/a", "a");
  const ProgramRun python =
      peer("/usr/bin/python3", {"-W", "ignore", "-c",
                                "import zipfile\n"
                                "with zipfile.ZipFile('odd.zip', 'w') as z:\n"
                                "  z.writestr(zipfile.ZipInfo('a', (2026, 12, 6, 12, 36, 20)), 'a')\n"
                                "  z.writestr('../up', 'u')\n"
                                "  z.writestr('/etc/abs', 'e')\n"
                                "  z.writestr('dir/', '')\n"
                                "  z.writestr('twice', '1')\n"
                                "  z.writestr('twice', '2')\n"});
  ASSERT_EQ(python.status, 0) << python.err;
  const ProgramRun odd = compare({"odd.zip", "x"});
  EXPECT_EQ(odd.out,
            "copy differs: 3 of 4 files\n"
            "../up: only in A, path leaves the archive\n"
            "/etc/abs: only in A, path leaves the archive\n"
            "twice: ambiguous: 2 files shown as this path in A\n1 same, 2 only in A, 1 ambiguous\n"
            "A held no 16-bit CRCs (a zip archive): the 32-bit CRCs compared\n");
  EXPECT_EQ(odd.status, 1);
  // Cut off before its end record, and one entry's name longer than the directory holds.
  const ProgramRun damage =
      peer("/usr/bin/python3", {"-c",
                                "d = open('odd.zip', 'rb').read()\n"
                                "open('cut.zip', 'wb').write(d[:-30])\n"
                                "i = d.rfind(b'PK\\x01\\x02')\n"
                                "open('long.zip', 'wb').write(d[:i + 28] + b'\\xff' + d[i + 29:])\n"});
  ASSERT_EQ(damage.status, 0) << damage.err;
  const ProgramRun cut = compare({"cut.zip", "x"});
  EXPECT_EQ(cut.err,
            "fensum-compare: cut.zip: damaged zip archive: no end of central directory record in its last "
            "509 bytes\n");
  EXPECT_EQ(cut.status, 2);
  const ProgramRun long_name = compare({"long.zip", "x"});
  EXPECT_NE(long_name.err.find("long.zip: damaged zip archive: central directory entry 6 at offset "),
            std::string::npos)
      << long_name.err;
  EXPECT_NE(long_name.err.find(": its name, extra field or comment runs past the central directory\n"),
            std::string::npos)
      << long_name.err;
  EXPECT_EQ(long_name.status, 2);
}

TEST_F(Sides, AWindowsTouchedCopyPassesWithExcludeJunk) {
  make_trees();
  tree.make_directory("touched");
  for (const char* directory : {"sub", "with blank", "System Volume Information", "$RECYCLE.BIN", "$RECYCLE.BIN/S-1"})
    tree.make_directory(std::string("touched/") + directory);
  for (const char* name : {"a.txt", "sub/b.bin", "with blank/c d.txt", "empty", "sub/gone.txt", "sub/old name"})
    file(std::string("touched/") + name, std::string(name) == "a.txt" ? "alpha\n" : "x");
  // The files the systems leave behind.
  for (const char* junk : {"Thumbs.db", "sub/desktop.ini", ".DS_Store", "sub/._b.bin", "System Volume Information/x",
                           "$RECYCLE.BIN/S-1/desktop.ini"})
    file(std::string("touched/") + junk, "junk");
  RunOptions options;
  options.directory = tree.path();
  options.stdout_path = tree / "touched.txt";
  ASSERT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "touched"}, options).status, 0);
  for (const char* side : {"touched", "touched.txt"}) {
    const ProgramRun before = compare({"touched", side, "--stamps"});
    EXPECT_EQ(before.status, 0) << side;
    const ProgramRun junk = compare({"--exclude=nothing", "orig", side});
    EXPECT_NE(junk.out.find("Thumbs.db: only in B\n"), std::string::npos) << side << junk.out;
    EXPECT_EQ(junk.status, 1) << side;
  }
  // Only the junk differs from a copy of touched without it: with --exclude-junk, both sides clean.
  tree.make_directory("clean");
  for (const char* directory : {"sub", "with blank"}) tree.make_directory(std::string("clean/") + directory);
  for (const char* name : {"a.txt", "sub/b.bin", "with blank/c d.txt", "empty", "sub/gone.txt", "sub/old name"})
    file(std::string("clean/") + name, std::string(name) == "a.txt" ? "alpha\n" : "x");
  for (const char* side : {"touched", "touched.txt"}) {
    const ProgramRun clean = compare({"--exclude-junk", "clean", side});
    EXPECT_EQ(clean.out, "copy intact: 6 files\n6 same, 6 excluded\n") << side;
    EXPECT_EQ(clean.status, 0) << side;
  }
}

TEST_F(Sides, ExcludesInTheWalkAndInReports) {
  make_trees();
  tree.make_directory("orig/.git");
  file("orig/.git/config", "c");
  file("orig/sub/.git", "a file named .git");
  file("orig/sub/x.o", "object");
  // A directory left out is not entered: not even the line of a link to one that is not followed.
  ASSERT_EQ(::symlink(".", (tree / "orig/sub/loop").c_str()), 0);
  tree.write("orig.exclude", "# left out\n.git/\n*.o\n/with blank\nsub/loop/\n");
  RunOptions options;
  options.directory = tree.path();
  const ProgramRun sfv =
      run_program(FENSUM_TREE_BINARY, {"fensum-tree", "--format=sfv", "--exclude-from=orig.exclude", "orig"}, options);
  EXPECT_EQ(sfv.out, "; fensum-tree " FENSUM_VERSION
                     ": the CRC-32 of every regular file\n"
                     "orig/a.txt 9F606EEC\n"
                     "orig/empty 00000000\n"
                     "orig/sub/.git 602875B8\n"
                     "orig/sub/b.bin A6BAA6AF\n"
                     "orig/sub/gone.txt 34632BC3\n"
                     "orig/sub/old name A2617BB9\n");
  EXPECT_EQ(sfv.status, 0) << sfv.err;
  const ProgramRun bad = run_program(FENSUM_TREE_BINARY, {"fensum-tree", "--exclude=a[", "orig"}, options);
  EXPECT_EQ(bad.err,
            "fensum-tree: exclude pattern 'a[' has a '[' that no ']' closes\n"
            "Try 'fensum-tree --help' for more information.\n");
  EXPECT_EQ(bad.status, 2);
  // A report that lists them compares clean with the tree when both leave them out: the report's
  // three files and its line of the link, and the walk's two directories, one file and the link.
  options.stdout_path = tree / "orig.txt";
  ASSERT_EQ(run_program(FENSUM_TREE_BINARY, {"fensum-tree", "orig"}, options).status, 0);
  const ProgramRun run = compare({"--exclude-from", "orig.exclude", "orig.txt", "orig"});
  EXPECT_EQ(run.out, "copy intact: 6 files\n6 same, 8 excluded\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(Sides, PartialChecks) {
  make_trees();
  struct Case {
    std::vector<std::string> options;
    int status;
    const char* verdict;
    const char* note;
  };
  // Only in A and only in B: a subset of orig, with a file of its own. The lines are printed all the
  // same; the status and the verdict count what counts.
  tree.make_directory("subset");
  file("subset/a.txt", "alpha\n");
  file("subset/extra", "extra\n");
  for (const Case& c :
       {Case{{}, 1, "copy differs: 6 of 7 files\n", ""},
        Case{{"--ignore-only-a"}, 1, "copy differs: 1 of 7 files\n", "files only in A not counted (--ignore-only-a)\n"},
        Case{{"--ignore-only-b"}, 1, "copy differs: 5 of 7 files\n", "files only in B not counted (--ignore-only-b)\n"},
        Case{{"--ignore-only-a", "--ignore-only-b"},
             0,
             "copy intact: 7 files\n",
             "files only in A not counted (--ignore-only-a)\n"
             "files only in B not counted (--ignore-only-b)\n"}}) {
    std::vector<std::string> words = c.options;
    words.insert(words.end(), {"orig", "subset"});
    const ProgramRun run = compare(words);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_TRUE(run.out.starts_with(c.verdict)) << run.out;
    EXPECT_TRUE(run.out.ends_with(std::string("1 same, 5 only in A, 1 only in B\n") + c.note)) << run.out;
  }
}

}  // namespace
