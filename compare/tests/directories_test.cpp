// fensum-compare given directories: each walked and read as fensum-tree reads it, in the same
// process, or its report; and fensum-tree's reports paired with fensum's of the same tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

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
    return run_program(FENSUM_COMPARE_BINARY, words, options);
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
      "2024/img2.jpg: contents differ: 16-bit CRC C627 -> 143E, 32-bit CRC 11CA8A66 -> 876DC8EC\n"
      "2025/img9.jpg: only in B\n"
      "1 same, 1 contents differ, 0 stamp only, 0 only in A, 1 only in B, 0 renamed, 0 unreadable, 0 ambiguous\n";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{saved, tree / "now"}, std::vector<std::string>{"then", "now"}}) {
    const ProgramRun run = compare(words);
    EXPECT_EQ(run.out, expected) << words[0];
    EXPECT_EQ(run.err, "") << words[0];
    EXPECT_EQ(run.status, 1) << words[0];
  }
  // A tree against itself, or against a directory of its own: walked one after the other, so that
  // neither walk finds the other's locks on a file.
  for (int i = 0; i < 5; ++i) {
    const ProgramRun nested = compare({"now", "now/2024"});
    EXPECT_EQ(nested.out.find("unreadable in"), std::string::npos) << nested.out;
    EXPECT_EQ(compare({"now", tree / "now/"}).out.find("unreadable in"), std::string::npos);
  }
  const ProgramRun same = compare({"now", "now"});
  EXPECT_EQ(
      same.out,
      "3 same, 0 contents differ, 0 stamp only, 0 only in A, 0 only in B, 0 renamed, 0 unreadable, 0 ambiguous\n");
  EXPECT_EQ(same.status, 0);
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
    EXPECT_EQ(
        run.out,
        "2 same, 0 contents differ, 0 stamp only, 0 only in A, 0 only in B, 0 renamed, 0 unreadable, 0 ambiguous\n")
        << words[0] << " " << words[1];
    EXPECT_EQ(run.status, 0);
  }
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
  EXPECT_EQ(
      run.out,
      "closed: only in B, unreadable: Can't read the directory... " + tree / "b/closed/" +
          "\nclosed/g: only in A\n"
          "1 same, 0 contents differ, 0 stamp only, 1 only in A, 1 only in B, 0 renamed, 0 unreadable, 0 ambiguous\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
