// fensum-tree when a host call fails the way the host fails it, or when the tree changes while it
// is walked: FENSUM_FAULT steers the host calls of fensum-tree_faults, reading one file at a time
// and ahead on eight workers alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

class TreeFaults : public ::testing::TestWithParam<int> {
 public:
  void SetUp() override { fresh(); }
  // A new tree: d holds a and b, and the directories s1 (f) and s2 (g).
  void fresh() {
    tree.emplace();
    for (const char* directory : {"d", "d/s1", "d/s2"}) tree->make_directory(directory);
    file("d/a", "alpha");
    file("d/b", "bravo");
    file("d/s1/f", "foxtrot");
    file("d/s2/g", "golf");
  }
  void file(std::string_view name, std::string_view bytes) {
    tree->write(name, bytes);
    tree->set_mtime(name, utc_time(1992, 7, 25, 14, 5, 36));
  }
  // at_pause: the shell command run at each pause point that fault names, in the tree.
  ProgramRun run(const std::string& fault, const std::string& at_pause = "",
                 std::vector<std::string> words = {"fensum-tree", "d"}) {
    RunOptions options;
    options.directory = tree->path();
    options.env.push_back("FENSUM_FAULT=" + fault);
    options.env.push_back("FENSUM_JOBS=" + std::to_string(GetParam()));
    if (!at_pause.empty()) options.env.push_back("FENSUM_PAUSE_RUN=" + at_pause);
    return run_program(FENSUM_TREE_FAULTS_BINARY, words, options);
  }
  std::string head() const {
    return "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\nCommand line entered:\n" + *tree / "d/" +
           "  \n\n";
  }
  std::string block(const std::string& name, std::string_view data) const { return report_block(*tree / name, data); }
  std::string line(const std::string& what, const std::string& name) const {
    return "\n" + what + "... " + *tree / name + "\n\n";
  }
  // The line that ends the run, after its items.
  static std::string end(int items) { return "\nEnd of the report... " + std::to_string(items) + " items\n\n"; }
  std::optional<TempTree> tree;
};

TEST_P(TreeFaults, NoFaultNoDifference) {
  const ProgramRun result = run("");
  EXPECT_EQ(result.out, head() + block("d/a", "alpha") + block("d/b", "bravo") + block("d/s1/f", "foxtrot") +
                            block("d/s2/g", "golf") + end(4));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

TEST_P(TreeFaults, TheTreeChangesWhileItIsWalked) {
  // Pause points: "open" before each file's open, "find" before each directory's listing (the second
  // is s1's, after d was listed). Each case on a tree of its own.
  using Expected = std::string (*)(const TreeFaults&);
  struct Case {
    const char* fault;
    const char* command;
    Expected after_s1;  // what follows s1's block; a vanished a fails before it
  };
  const Expected s2_unreadable = [](const TreeFaults& t) { return t.line("Can't read the directory", "d/s2/"); };
  const std::vector<Case> cases = {
      {"pause=open@1", "rm d/a", [](const TreeFaults& t) { return t.block("d/s2/g", "golf"); }},
      {"fifo", "", [](const TreeFaults& t) { return t.block("d/s2/g", "golf"); }},
      {"pause=find@2", "rm -r d/s2", s2_unreadable},
      {"pause=find@2", "rm -r d/s2 && ln -s s1 d/s2", s2_unreadable},
      {"pause=find@2", "rm -r d/s2 && echo x > d/s2", s2_unreadable},
      // A directory renamed away and another put in its place is read as it is then.
      {"pause=find@2", "mv d/s2 d/old && mkdir d/s2 && echo new > d/s2/n && touch -d @712073136 d/s2/n",
       [](const TreeFaults& t) { return t.block("d/s2/n", "new\n"); }},
  };
  for (const Case& c : cases) {
    fresh();
    const bool a_gone = std::string_view(c.fault) != "pause=find@2";
    const std::string expected = head() + (a_gone ? line("Can't open the file", "d/a") : block("d/a", "alpha")) +
                                 block("d/b", "bravo") + block("d/s1/f", "foxtrot") + c.after_s1(*this) + end(4);
    const ProgramRun result = run(c.fault, c.command);
    EXPECT_EQ(result.out, expected) << c.fault << " " << c.command;
    EXPECT_EQ(result.status, expected.find("Can't") == std::string::npos ? 0 : 2) << c.fault << " " << c.command;
    EXPECT_EQ(result.err, "") << c.fault << " " << c.command;
  }
}

TEST_P(TreeFaults, ADirectoryTurnedIntoALinkWhileAFileWaitsToBeOpenedAgain) {
  // s2 becomes a link to a tree whose first file is locked by another process: its open is tried
  // again alone, by the thread that walks, which meanwhile comes to the tree's subdirectory. Each
  // of the walk's own calls there waits for the passes handed out before it: the waiting file is
  // printed first, and the run ends.
  for (const char* directory : {"big", "big/sub"}) tree->make_directory(directory);
  file("big/locked", "l");
  file("big/sub/x", "x");
  const int held = ::open((*tree / "big/locked").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const ProgramRun result = run("pause=find@2", "rm -r d/s2 && ln -s ../big d/s2", {"fensum-tree", "--follow", "d"});
  ::close(held);
  EXPECT_EQ(result.out, head() + block("d/a", "alpha") + block("d/b", "bravo") + block("d/s1/f", "foxtrot") +
                            line("Can't open the file", "d/s2/locked") + block("d/s2/sub/x", "x") + end(5));
  EXPECT_EQ(result.status, 2);
}

TEST_P(TreeFaults, CallsThatFail) {
  struct Case {
    const char* fault;
    std::string out;
    int items = 4;
    std::string err = {};
  };
  const std::string s1 = block("d/s1/f", "foxtrot"), s2 = block("d/s2/g", "golf");
  const std::vector<Case> cases = {
      // Reads: a file read part way gets no block.
      {"read=EIO@7", block("d/a", "alpha") + line("Can't read the file", "d/b") +
                         line("Can't read the file", "d/s1/f") + line("Can't read the file", "d/s2/g")},
      // Opens of files after the first: permission, no descriptor left (after the other workers' files
      // were closed), gone.
      {"open=EACCES@1", block("d/a", "alpha") + line("Can't open the file", "d/b") +
                            line("Can't open the file", "d/s1/f") + line("Can't open the file", "d/s2/g")},
      {"open=EMFILE@1", block("d/a", "alpha") + line("Can't open the file", "d/b") +
                            line("Can't open the file", "d/s1/f") + line("Can't open the file", "d/s2/g")},
      // A listing that fails part way cannot say what the directory holds.
      {"readdir=EIO@1", line("Can't read the directory", "d/"), 1, "fensum-tree: d: device error\n"},
      // The DIR there but not opened: no descriptor left, no permission; never "Not found".
      {"diropen=EMFILE@1", line("Can't read the directory", "d/"), 1, "fensum-tree: d: too many open files\n"},
      {"diropen=EACCES@1", line("Can't read the directory", "d/"), 1, "fensum-tree: d: permission denied\n"},
      // Opens of directories: the DIR's path ("." and d), d for its listing, then s1 and s2.
      {"diropen=EACCES@3", block("d/a", "alpha") + block("d/b", "bravo") + line("Can't read the directory", "d/s1/") +
                               line("Can't read the directory", "d/s2/")},
      {"diropen=EACCES@4/once",
       block("d/a", "alpha") + block("d/b", "bravo") + line("Can't read the directory", "d/s1/") + s2},
      {"diropen=ENOENT@1", "d Not found\n\n", 1, "fensum-tree: d: not found\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun result = run(c.fault);
    EXPECT_EQ(result.out, head() + c.out + end(c.items)) << c.fault;
    EXPECT_EQ(result.status, 2) << c.fault;
    EXPECT_EQ(result.err, c.err) << c.fault;
  }
}

TEST_P(TreeFaults, DirectoriesThatFailWheneverTheyAreListed) {
  // Faults named by directory leave the walk free to list directories ahead of it, with eight
  // workers: what a directory's failure prints stands where it stands listing each in its turn.
  tree->make_directory("d/s1/t");
  file("d/s1/t/h", "hotel");
  const std::string a_b = block("d/a", "alpha") + block("d/b", "bravo");
  const std::string s1_t = block("d/s1/f", "foxtrot") + block("d/s1/t/h", "hotel");
  struct Case {
    const char* fault;
    std::string out;
    int status = 2;
    std::string err = {};
  };
  const std::vector<Case> cases = {
      {"diropen=EACCES:s1", a_b + line("Can't read the directory", "d/s1/") + block("d/s2/g", "golf") + end(4)},
      {"readdir=EIO:t", a_b + block("d/s1/f", "foxtrot") + line("Can't read the directory", "d/s1/t/") +
                            block("d/s2/g", "golf") + end(5)},
      {"fdopendir=EACCES:s2", a_b + s1_t + line("Can't read the directory", "d/s2/") + end(5)},
      // No descriptor for s1: the walk lists every directory itself from there on, as it comes to it.
      {"diropen=EMFILE:s1", a_b + line("Can't read the directory", "d/s1/") + block("d/s2/g", "golf") + end(4), 2,
       "fensum-tree: " + *tree / "d/s1/" + ": too many open files\n"},
      {"fdopendir=ENOMEM:s2", a_b + s1_t + "Memory allocation error\n", 1},
  };
  for (const Case& c : cases) {
    const ProgramRun result = run(c.fault);
    EXPECT_EQ(result.out, head() + c.out) << c.fault;
    EXPECT_EQ(result.status, c.status) << c.fault;
    EXPECT_EQ(result.err, c.err) << c.fault;
  }
}

TEST_P(TreeFaults, DescriptorsThatRunOutAreFoundAgain) {
  // One open of a directory or a file fails for want of a descriptor: the walk makes room and opens
  // it again, and a file's open runs again alone once the other workers' files are closed.
  const std::string all =
      block("d/a", "alpha") + block("d/b", "bravo") + block("d/s1/f", "foxtrot") + block("d/s2/g", "golf");
  for (const char* fault : {"diropen=EMFILE@3/once", "diropen=EMFILE@4/once"}) {
    const ProgramRun result = run(fault);
    EXPECT_EQ(result.out, head() + all + end(4)) << fault;
    EXPECT_EQ(result.status, 0) << fault;
  }
  if (GetParam() > 1) {
    const ProgramRun result = run("open=EMFILE@1/once");
    EXPECT_EQ(result.out, head() + all + end(4));
    EXPECT_EQ(result.status, 0);
  }
}

TEST_P(TreeFaults, MemoryThatRunsOut) {
  // The read buffer; the second directory's listing, after d's files were printed.
  for (const auto& [fault, before] : {std::pair{"alloc", ""}, std::pair{"fdopendir=ENOMEM@1", "d"}}) {
    const ProgramRun result = run(fault);
    const std::string printed = *before ? block("d/a", "alpha") + block("d/b", "bravo") : "";
    EXPECT_EQ(result.out, head() + printed + "Memory allocation error\n") << fault;
    EXPECT_EQ(result.status, 1) << fault;
    EXPECT_EQ(result.err, "") << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, TreeFaults, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return "jobs" + std::to_string(info.param); });

}  // namespace
