// Both programs when a host call fails the way the host fails it, or when the world changes between
// the calls: FENSUM_FAULT steers the host calls of fensum_faults and fensumd_faults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

struct Program {
  const char* binary;
  const char* name;
  std::string banner;
  // The line of a match that could not be opened: fensumd leads it with the DOS error code.
  std::string cant_open(int dos_error, const std::string& path) const {
    const std::string code = dos ? std::to_string(dos_error) + " " : "";
    return "\n" + code + "Can't open the file... " + path + "\n\n";
  }
  std::string cant_read(const std::string& path) const {
    return std::string("\n") + (dos ? "30 " : "") + "Can't read the file... " + path + "\n\n";
  }
  bool dos;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program FENSUM{FENSUM_FAULTS_BINARY, "fensum",
                     "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\n", false};
const Program FENSUMD{FENSUMD_FAULTS_BINARY, "fensumd",
                      "\nFENSUMD - Cyclic Redundancy Checker     Version 1.0,rvk   1/25/91\n", true};

class Faults : public ::testing::TestWithParam<Program> {
 protected:
  const Program& program() const { return GetParam(); }
  // Names are upper-case 8.3 names, so that both programs print the same paths.
  void file(std::string_view name, std::string_view bytes) {
    tree.write(name, bytes);
    tree.set_mtime(name, utc_time(1992, 7, 25, 14, 5, 36));
  }
  ProgramRun run(const std::string& fault, std::vector<std::string> words) {
    words.insert(words.begin(), program().name);
    RunOptions options;
    options.directory = tree.path();
    options.env = {"FENSUM_FAULT=" + fault};
    return run_program(program().binary, words, options);
  }
  std::string echo(const std::string& words) const {
    return program().banner + "Command line entered:\n" + words + "\n\n";
  }
  std::string path(std::string_view name) const { return tree / name; }
  TempTree tree;
};

std::string pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return data;
}

TEST_P(Faults, NoFaultNoDifference) {
  file("A.DAT", "alpha");
  const ProgramRun result = run("", {"a.dat"});
  EXPECT_EQ(result.out, echo("A.DAT  ") + report_block(path("A.DAT"), "alpha"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, AnOpenThatFailsGivesTheCantOpenLine) {
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  struct Case {
    const char* error;
    int dos_error;  // access denied, no handle left, file not found (gone since the search)
  };
  for (const Case& c : {Case{"EACCES", 5}, Case{"EMFILE", 4}, Case{"ENOENT", 2}}) {
    const ProgramRun result = run(std::string("open=") + c.error + "@1", {"*.dat"});
    EXPECT_EQ(result.out,
              echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") + program().cant_open(c.dos_error, path("B.DAT")))
        << c.error;
    EXPECT_EQ(result.status, 2) << c.error;
    EXPECT_EQ(result.err, "") << c.error;
  }
}

TEST_P(Faults, AReadThatFailsGivesNoBlockForThePartRead) {
  // 10 bytes of A, then B's first read is cut at 990 bytes in all and its next read fails, as do C's.
  file("A.DAT", "0123456789");
  file("B.DAT", pattern(5000));
  file("C.DAT", "last");
  const ProgramRun result = run("read=EIO@1000", {"*.dat"});
  EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "0123456789") +
                            program().cant_read(path("B.DAT")) + program().cant_read(path("C.DAT")));
  EXPECT_EQ(result.status, 2);
}

TEST_P(Faults, AnInterruptedOrWouldBlockReadIsRetried) {
  // A read fails once, 1000 bytes into the file; the next read goes on from there.
  const std::string data = pattern(40000);
  file("BIG.DAT", data);
  for (const char* error : {"EINTR", "EAGAIN"}) {
    const ProgramRun result = run(std::string("read=") + error + "@1000/once", {"big.dat"});
    EXPECT_EQ(result.out, echo("BIG.DAT  ") + report_block(path("BIG.DAT"), data)) << error;
    EXPECT_EQ(result.status, 0) << error;
  }
}

TEST_P(Faults, ADirectoryReadThatFailsMidwayFindsNothing) {
  // A listing cut short cannot say which names the directory holds: none is handed out.
  for (char c = 'A'; c <= 'J'; ++c) file(std::string(1, c) + ".DAT", "x");
  const ProgramRun result = run("readdir=EIO@4", {"*.dat"});
  EXPECT_EQ(result.out, echo("*.DAT  ") + "*.DAT Not found\n\n");
  EXPECT_EQ(result.status, 2);
}

TEST_P(Faults, AStatusQueryThatFailsShowsAClearedRecord) {
  // fensum queries the open file (each open makes one query of its own first); fensumd's stamp and
  // size come from the search, which queries each name. B's query fails, after A's succeeded.
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  struct Case {
    const char* fault;
    bool cleared;
  };
  const std::vector<Case> cases = program().dos ? std::vector<Case>{{"fstatat=EIO@1", true}}
                                                : std::vector<Case>{{"fstat=EIO@3", true}, {"fstatat=EIO@1", false}};
  for (const Case& c : cases) {
    const ProgramRun result = run(c.fault, {"*.dat"});
    const std::string b =
        c.cleared ? report_block(path("B.DAT"), "bravo", 0, CLEARED_STAMP) : report_block(path("B.DAT"), "bravo");
    EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") + b) << c.fault;
    EXPECT_EQ(result.status, 0) << c.fault;
  }
}

TEST_P(Faults, ABufferThatCannotBeAllocated) {
  file("A.DAT", "alpha");
  const ProgramRun result = run("alloc", {"a.dat", "b.dat"});
  EXPECT_EQ(result.out, echo("A.DAT  B.DAT  ") + "Memory allocation error\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}

TEST_P(Faults, AFileThatGrowsOrShrinksWhileRead) {
  // The size is the search's or the query's, before the first read; the count and the CRCs are
  // those of the bytes the reads delivered, never more.
  struct Case {
    std::size_t size, resize_to, read;
  };
  for (const Case& c : {Case{40000, 80000, 80000}, Case{100000, 1000, 32767}, Case{100000, 40000, 40000}}) {
    const std::string data = pattern(c.size);
    file("BIG.DAT", data);
    const std::string read = (data + std::string(c.read, '\0')).substr(0, c.read);
    const ProgramRun result = run("resize=" + std::to_string(c.resize_to), {"big.dat"});
    EXPECT_EQ(result.out, echo("BIG.DAT  ") + report_block(path("BIG.DAT"), read, c.size)) << c.resize_to;
    EXPECT_EQ(result.status, 0);
  }
}

TEST_P(Faults, AFileReplacedByAFifoBetweenSearchAndOpen) {
  // The open does not block on the FIFO and refuses it; the next match is read.
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  const ProgramRun result = run("fifo", {"*.dat"});
  EXPECT_EQ(result.out, echo("*.DAT  ") + program().cant_open(5, path("A.DAT")) + report_block(path("B.DAT"), "bravo"));
  EXPECT_EQ(result.status, 2);
  struct stat st;
  ASSERT_EQ(::stat(path("A.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_P(Faults, AFaultListThatCannotBeParsedEndsTheRun) {
  const ProgramRun result = run("open=EWHAT", {"*"});
  EXPECT_EQ(result.status, 125);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Faults, ::testing::Values(FENSUM, FENSUMD),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
