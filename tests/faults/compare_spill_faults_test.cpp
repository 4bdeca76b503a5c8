// fensum-compare's temporary files at every end of a run: a TMPDIR that is missing, not writable or
// full, a signal, a closed pipe. Each ends with one message and status 2 (or the signal) and no
// partial answer, and leaves no file behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compare/tests/fragments.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

class SpillFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string a = run_head(), b = run_head();
    for (int i = 0; i < 3000; ++i) {
      const std::string name = "/d/f" + std::to_string(i);
      a += block(name, 10, 1, static_cast<std::uint32_t>(i));
      b += block(name, 10, 1, static_cast<std::uint32_t>(i % 7 == 0 ? i + 1 : i));
    }
    tree.write("a.txt", a);
    tree.write("b.txt", b);
    tree.make_directory("tmp");
  }
  // fensum-compare under a shell's command line: "$C" is the program and its first words.
  ProgramRun shell(const std::string& script, const std::string& tmpdir) const {
    std::string program;
    for (const std::string& word : program_words(FENSUM_COMPARE_BINARY)) program += " '" + word + "'";
    RunOptions options;
    options.directory = tree.path();
    options.env = {"TMPDIR=" + tmpdir};
    return run_program("/bin/bash", {"bash", "-c", "C=\"" + program + "\"; " + script}, options);
  }
  bool left_empty(const std::string& directory) const { return std::filesystem::is_empty(directory); }
  TempTree tree;
};

TEST_F(SpillFaults, ADirectoryThatCannotHoldTheFilesIsNamed) {
  const std::string missing = tree / "missing";
  ProgramRun run = shell("eval \"$C\" --memory=4K a.txt b.txt", missing);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fensum-compare: can't make a temporary file in " + missing + ": No such file or directory\n");
  EXPECT_EQ(run.status, 2);
  // A report from a pipe, whose bytes are kept as it is paired, the same.
  run = shell("eval \"$C\" --memory=4K a.txt <(cat b.txt)", missing);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fensum-compare: can't make a temporary file in " + missing + ": No such file or directory\n");
  EXPECT_EQ(run.status, 2);

  // Files that may grow no larger than a few KiB: the host says so when the first run is written.
  run = shell("trap '' XFSZ; ulimit -f 8 && eval \"$C\" --memory=64K a.txt b.txt", tree / "tmp");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fensum-compare: can't write a temporary file in " + (tree / "tmp") + ": File too large\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(left_empty(tree / "tmp"));
  run = shell("trap '' XFSZ; ulimit -f 8 && eval \"$C\" --memory=64K <(cat a.txt) - < b.txt", tree / "tmp");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fensum-compare: can't write a temporary file in " + (tree / "tmp") + ": File too large\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(left_empty(tree / "tmp"));

  // A full file system, where one can be mounted.
  const std::string full = tree / "full";
  tree.make_directory("full");
  if (::geteuid() == 0 && ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") == 0) {
    run = shell("eval \"$C\" --memory=64K a.txt b.txt", full);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fensum-compare: can't write a temporary file in " + full + ": No space left on device\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(left_empty(full));
    ::umount(full.c_str());
  }

  // Not writable by its user.
  if (::geteuid() != 0) {
    std::filesystem::permissions(tree / "tmp", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    run = shell("eval \"$C\" --memory=4K a.txt b.txt", tree / "tmp");
    EXPECT_EQ(run.err, "fensum-compare: can't make a temporary file in " + (tree / "tmp") + ": Permission denied\n");
    EXPECT_EQ(run.status, 2);
    std::filesystem::permissions(tree / "tmp", std::filesystem::perms::owner_all);
  }
}

// A run stopped by a signal while it holds spilled runs, or whose reader closed the pipe: the files
// it had open in TMPDIR (seen, unnamed, among its descriptors) are gone with it.
TEST_F(SpillFaults, NoFileOutlivesASignalOrAClosedPipe) {
  const std::string tmp = tree / "tmp";
  for (const auto& [signal, status] : {std::pair{"TERM", 143}, std::pair{"INT", 130}, std::pair{"HUP", 129}}) {
    // B arrives in part and then waits: A is spilled by then. Job control keeps SIGINT for the job.
    // The wait is for a temporary file open and without a name, counted as it is seen (one that is
    // only passing may be closed before a second look).
    const ProgramRun run = shell(
        "set -m; rm -f fifo; mkfifo fifo; (cat b.txt; exec sleep 30) > fifo & feeder=$!; "
        "eval exec \"$C\" --memory=4K a.txt fifo & pid=$!; "
        "for i in $(seq 200); do n=$(ls -l /proc/$pid/fd | grep -c \"$TMPDIR/.*(deleted)\"); "
        "[ \"$n\" != 0 ] && break; sleep 0.05; done; "
        "echo \"$n\"; kill -" +
            std::string(signal) + " $pid; wait $pid; echo \"status $?\"; kill $feeder",
        tmp);
    EXPECT_NE(run.out.substr(0, 2), "0\n") << signal << ": no temporary file was open";
    EXPECT_NE(run.out.find("status " + std::to_string(status)), std::string::npos) << signal << ": " << run.out;
    EXPECT_TRUE(left_empty(tmp)) << signal;
  }
  // Every line of the listing differs; the reader takes one and goes.
  tree.write("c.txt", run_head() + block("/d/other", 1, 1, 1));
  const ProgramRun run = shell("eval \"$C\" --memory=4K a.txt c.txt | head -c 1; echo", tmp);
  EXPECT_EQ(run.out, "c\n");
  EXPECT_TRUE(left_empty(tmp));
}

// Two directories paired as their walks go: the differences past the bound go to temporary files,
// with the same ends.
TEST_F(SpillFaults, TwoDirectoriesPairedAsTheyAreWalked) {
  for (const char* side : {"x", "y"}) {
    tree.make_directory(side);
    for (int d = 0; d < 7; ++d) tree.make_directory(side + ("/d" + std::to_string(d)));
  }
  for (int i = 0; i < 400; ++i) {
    const std::string name = "/d" + std::to_string(i % 7) + "/f" + std::to_string(i);
    tree.write("x" + name, "contents " + std::to_string(i));
    tree.write("y" + name, "changed " + std::to_string(i));
  }
  const std::string missing = tree / "missing";
  ProgramRun run = shell("eval \"$C\" --memory=4K x y", missing);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fensum-compare: can't make a temporary file in " + missing + ": No such file or directory\n");
  EXPECT_EQ(run.status, 2);

  const std::string tmp = tree / "tmp";
  run = shell("eval \"$C\" --memory=4K x y | head -c 1; echo", tmp);
  EXPECT_EQ(run.out, "c\n");
  EXPECT_TRUE(left_empty(tmp));
}

}  // namespace
