// Both programs when a host call fails the way the host fails it, or when the world changes between
// the calls: FENSUM_FAULT steers the host calls of fensum_faults and fensumd_faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/record_lock.h"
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

// Each program reads one file at a time, and ahead on many workers: the seam fails the same calls
// in both, so the output is the same byte for byte.
class Faults : public ::testing::TestWithParam<std::tuple<Program, int>> {
 protected:
  const Program& program() const { return std::get<0>(GetParam()); }
  // Names are upper-case 8.3 names, so that both programs print the same paths.
  void file(std::string_view name, std::string_view bytes) {
    tree.write(name, bytes);
    tree.set_mtime(name, utc_time(1992, 7, 25, 14, 5, 36));
  }
  // at_pause: the shell command run at each pause point that fault names, in the tree.
  ProgramRun run(const std::string& fault, std::vector<std::string> words, const std::string& at_pause = "",
                 RunOptions options = {}) {
    words.insert(words.begin(), program().name);
    if (options.directory.empty()) options.directory = tree.path();
    options.env.push_back("FENSUM_FAULT=" + fault);
    options.env.push_back("FENSUM_JOBS=" + std::to_string(std::get<1>(GetParam())));
    if (!at_pause.empty()) options.env.push_back("FENSUM_PAUSE_RUN=" + at_pause);
    return run_program(program().binary, words, options);
  }
  // A shell command that gives name the stamp of every file here.
  static std::string stamp(const std::string& name) {
    return "touch -d @" + std::to_string(utc_time(1992, 7, 25, 14, 5, 36)) + " '" + name + "'";
  }
  std::string echo(const std::string& words) const {
    return program().banner + "Command line entered:\n" + words + "\n\n";
  }
  std::string path(std::string_view name) const { return tree / name; }
  TempTree tree;
};

// Leaves a Unix socket at path (it stays when its descriptor is closed); false where none can be made.
bool make_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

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
  for (const Case& c : {Case{"EACCES", 5}, Case{"EMFILE", 4}, Case{"ENFILE", 4}, Case{"ENOENT", 2}}) {
    const ProgramRun result = run(std::string("open=") + c.error + "@1", {"*.dat"});
    EXPECT_EQ(result.out,
              echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") + program().cant_open(c.dos_error, path("B.DAT")))
        << c.error;
    EXPECT_EQ(result.status, 2) << c.error;
    EXPECT_EQ(result.err, "") << c.error;
  }
}

TEST_P(Faults, AnOpenThatFindsNoDescriptorOnceIsTriedAgain) {
  // The second match's open fails once for want of a descriptor (the process's or the system's); its
  // second try finds one, one file at a time as when reading ahead.
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  file("C.DAT", "charlie");
  for (const char* error : {"EMFILE", "ENFILE"}) {
    const ProgramRun result = run(std::string("open=") + error + "@1/once", {"*.dat"});
    EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") +
                              report_block(path("B.DAT"), "bravo") + report_block(path("C.DAT"), "charlie"))
        << error;
    EXPECT_EQ(result.status, 0) << error;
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

TEST_P(Faults, AnInterruptedReadIsRetriedAndOneThatWouldBlockFails) {
  // A read fails once, 1000 bytes into the file: after EINTR the next read goes on from there; a
  // read that would wait is a failed read, never a wait.
  const std::string data = pattern(40000);
  file("BIG.DAT", data);
  ProgramRun result = run("read=EINTR@1000/once", {"big.dat"});
  EXPECT_EQ(result.out, echo("BIG.DAT  ") + report_block(path("BIG.DAT"), data));
  EXPECT_EQ(result.status, 0);
  result = run("read=EAGAIN@1000/once", {"big.dat"});
  EXPECT_EQ(result.out, echo("BIG.DAT  ") + program().cant_read(path("BIG.DAT")));
  EXPECT_EQ(result.status, 2);
}

TEST_P(Faults, AReadThatFailsInsideALargeFileFailsThatFileAlone) {
  // A file above 4 MiB is read on its own, front to back: a read that fails 3 MB in fails that file
  // only, and one interrupted there is retried with nothing lost or folded twice.
  const std::string data = pattern(5 << 20);
  file("A.DAT", "first");
  file("BIG.DAT", data);
  file("C.DAT", "last");
  struct Case {
    const char* fault;
    bool read;
  };
  for (const Case& c : {Case{"read=EIO@3000005/once", false}, Case{"read=EINTR@3000005/once", true}}) {
    const ProgramRun result = run(c.fault, {"*.dat"});
    EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "first") +
                              (c.read ? report_block(path("BIG.DAT"), data) : program().cant_read(path("BIG.DAT"))) +
                              report_block(path("C.DAT"), "last"))
        << c.fault;
    EXPECT_EQ(result.status, c.read ? 0 : 2) << c.fault;
  }
}

TEST_P(Faults, ADirectoryReadThatFailsMidwayFindsNothing) {
  // A listing cut short cannot say which names the directory holds: none is handed out.
  for (char c = 'A'; c <= 'J'; ++c) file(std::string(1, c) + ".DAT", "x");
  const ProgramRun result = run("readdir=EIO@4", {"*.dat"});
  EXPECT_EQ(result.out, echo("*.DAT  ") + "*.DAT Not found\n\n");
  EXPECT_EQ(result.status, 2);
}

TEST_P(Faults, AStatusQueryThatFailsFailsTheRun) {
  // fensum's open queries the file once, after its locks, and its status query answers from that:
  // a query that fails cannot tell that the file is still a regular file, so the open fails. fensumd's
  // stamp and size come from the search, which queries each name: a failed one shows the cleared
  // record. B's query fails, after A's succeeded.
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  struct Case {
    const char* fault;
    std::string b;
    int status;
  };
  const std::vector<Case> cases =
      program().dos ? std::vector<Case>{{"fstatat=EIO@1", report_block(path("B.DAT"), "bravo", 0, CLEARED_STAMP), 2}}
                    : std::vector<Case>{{"fstat=EIO@1", program().cant_open(30, path("B.DAT")), 2},
                                        {"fstatat=EIO@1", report_block(path("B.DAT"), "bravo"), 0}};
  for (const Case& c : cases) {
    const ProgramRun result = run(c.fault, {"*.dat"});
    EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") + c.b) << c.fault;
    EXPECT_EQ(result.status, c.status) << c.fault;
  }
}

TEST_P(Faults, ABufferThatCannotBeAllocated) {
  file("A.DAT", "alpha");
  const ProgramRun result = run("alloc", {"a.dat", "b.dat"});
  EXPECT_EQ(result.out, echo("A.DAT  B.DAT  ") + "Memory allocation error\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}

TEST_P(Faults, MemoryThatRunsOutWhileADirectoryIsListed) {
  // The second pattern's search runs out of memory: its message follows everything printed
  // before, and the run ends there. Each pattern opens its directory (each component of its
  // path in turn), then opens that again for the listing.
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  tree.make_directory("SUB");
  file("SUB/B.DAT", "bravo");
  struct Case {
    const char* fault;
    const char* second;  // the second pattern, as echoed
  };
  for (const Case& c : {
           Case{"fdopendir=ENOMEM@1", "B.DAT"},
           Case{"readdir=ENOMEM@6", "B.DAT"},      // five entries and the end of the first listing pass
           Case{"diropen=ENOMEM@2", "B.DAT"},      // the search's directory
           Case{"diropen=ENOMEM@3", "B.DAT"},      // that directory again, for its listing
           Case{"diropen=ENOMEM@3", "SUB/B.DAT"},  // a component of the path
       }) {
    const ProgramRun result = run(c.fault, {"a.dat", c.second, "a.dat"});
    EXPECT_EQ(result.out, echo("A.DAT  " + std::string(c.second) + "  A.DAT  ") + report_block(path("A.DAT"), "alpha") +
                              "Memory allocation error\n")
        << c.fault << " " << c.second;
    EXPECT_EQ(result.status, 1) << c.fault << " " << c.second;
    EXPECT_EQ(result.err, "") << c.fault << " " << c.second;
  }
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

// A large file is read in pieces of 32 reads by every worker while it is cached, and front to back
// from the first piece that is not; whichever way, the report is that of reading it front to back.
constexpr std::size_t PIECE = 32 * 32767;

TEST_P(Faults, ALargeFileThatChangesBetweenTwoPieces) {
  // Changed once its first two pieces (or its first read) have been delivered: the bytes before
  // the change are the old ones, those after the new, and a piece past the first short read never
  // counts. The block's size is the one before the change.
  const std::string data = pattern(6 << 20);
  file("BIG.DAT", data);
  std::string other = pattern((7 << 20) + 3);
  for (char& c : other) c = static_cast<char>(~c);
  tree.write("NEW.BIN", other);
  tree.write("SHORT.BIN", other.substr(0, PIECE));
  const std::string two = std::to_string(2 * PIECE);
  struct Case {
    std::string fault;
    std::string read;
  };
  const Case cases[] = {
      {"resize=" + std::to_string(3 * PIECE + 123) + "@" + two, data.substr(0, 3 * PIECE + 123)},
      {"resize=" + std::to_string(3 * PIECE) + "@" + two, data.substr(0, 3 * PIECE)},  // ends at a piece
      {"resize=" + std::to_string(2 * PIECE) + "@" + two, data.substr(0, 2 * PIECE)},  // nothing after the change
      {"resize=" + std::to_string(9 << 20) + "@" + two, data + std::string((9 << 20) - data.size(), '\0')},
      {"resize=" + std::to_string((9 << 20) + 7), data + std::string((9 << 20) + 7 - data.size(), '\0')},
      {"resize=4500000", data.substr(0, 4500000)},
      {"replace=NEW.BIN@" + two, data.substr(0, 2 * PIECE) + other.substr(2 * PIECE)},
      {"replace=NEW.BIN@" + std::to_string(PIECE + 1000), data.substr(0, PIECE + 1000) + other.substr(PIECE + 1000)},
      {"replace=SHORT.BIN@" + two, data.substr(0, 2 * PIECE)},
  };
  for (const Case& c : cases) {
    tree.write("BIG.DAT", data);
    tree.set_mtime("BIG.DAT", utc_time(1992, 7, 25, 14, 5, 36));
    const ProgramRun result = run(c.fault, {"big.dat"});
    EXPECT_EQ(result.out, echo("BIG.DAT  ") + report_block(path("BIG.DAT"), c.read, data.size())) << c.fault;
    EXPECT_EQ(result.status, 0) << c.fault;
  }
}

TEST_P(Faults, APieceOfALargeFileWhoseReadFails) {
  // The reads fail from 5 bytes (A.DAT's) plus n on: in the first byte, at a piece's start, inside
  // a piece, in the last piece, at the end; /once fails one file alone. A failure past the end of a
  // file cut short never counts.
  const std::string data = pattern((5 << 20) + 77);
  file("A.DAT", "first");
  file("BIG.DAT", data);
  file("C.DAT", "last");
  const auto at = [](std::size_t n) { return std::to_string(n + 5); };
  struct Case {
    std::string fault;
    bool big_read, last_read;
  };
  const Case cases[] = {
      {"read=EIO@" + at(0) + "/once", false, true},
      {"read=EIO@" + at(3 * PIECE) + "/once", false, true},
      {"read=EIO@" + at(3 * PIECE + 4000), false, false},
      {"read=EIO@" + at(data.size() - 1) + "/once", false, true},
      // The read that falls short at the size once open is the last: C.DAT's first read fails.
      {"read=EIO@" + at(data.size()) + "/once", true, false},
      {"read=EINTR@" + at(2 * PIECE + 1) + "/once", true, true},
      {"read=EAGAIN@" + at(4 * PIECE) + "/once", false, true},
  };
  for (const Case& c : cases) {
    const ProgramRun result = run(c.fault, {"*.dat"});
    EXPECT_EQ(result.out,
              echo("*.DAT  ") + report_block(path("A.DAT"), "first") +
                  (c.big_read ? report_block(path("BIG.DAT"), data) : program().cant_read(path("BIG.DAT"))) +
                  (c.last_read ? report_block(path("C.DAT"), "last") : program().cant_read(path("C.DAT"))))
        << c.fault;
    EXPECT_EQ(result.status, c.big_read && c.last_read ? 0 : 2) << c.fault;
  }
  const std::string cut = std::to_string(2 * PIECE + 10);
  const ProgramRun result =
      run("resize=" + cut + "@" + std::to_string(PIECE) + ",read=EIO@" + at(4 * PIECE), {"big.dat"});
  EXPECT_EQ(result.out, echo("BIG.DAT  ") + report_block(path("BIG.DAT"), data.substr(0, 2 * PIECE + 10), data.size()));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, ALargeFilePartlyCached) {
  // Reads without waiting find the bytes from o on not cached: from the piece that holds o the
  // rest is read front to back (as pieces by a few threads whose reads wait), with the faults of
  // that read as they are.
  const std::string data = pattern((5 << 20) + 1);
  file("BIG.DAT", data);
  std::string other = pattern((7 << 20) + 3);
  for (char& c : other) c = static_cast<char>(~c);
  tree.write("NEW.BIN", other);
  for (const std::size_t o :
       {std::size_t{0}, std::size_t{1}, PIECE - 100, 3 * PIECE, 3 * PIECE + 5000, data.size(), std::size_t{1} << 30}) {
    const ProgramRun result = run("uncached=" + std::to_string(o), {"big.dat"});
    EXPECT_EQ(result.out, echo("BIG.DAT  ") + report_block(path("BIG.DAT"), data)) << o;
    EXPECT_EQ(result.status, 0) << o;
  }
  struct Case {
    std::string fault;
    std::string read;  // empty: the read fails
  };
  const std::string two = std::to_string(2 * PIECE);
  const Case cases[] = {
      {"uncached=" + two + ",read=EIO@" + std::to_string(3 * PIECE + 5) + "/once", ""},
      {"uncached=" + two + ",read=EIO@" + std::to_string(PIECE) + "/once", ""},
      {"uncached=" + std::to_string(PIECE) + ",resize=" + std::to_string(3 * PIECE + 9) + "@" + two,
       data.substr(0, 3 * PIECE + 9)},
      {"uncached=" + std::to_string(3 * PIECE) + ",resize=" + std::to_string(3 * PIECE + 9) + "@" + two,
       data.substr(0, 3 * PIECE + 9)},
      // Grown, or replaced, while the rest is read: read on until a piece falls short.
      {"uncached=0,resize=" + std::to_string(9 << 20) + "@" + two, data + std::string((9 << 20) - data.size(), '\0')},
      {"uncached=0,replace=NEW.BIN@" + std::to_string(PIECE + 1000),
       data.substr(0, PIECE + 1000) + other.substr(PIECE + 1000)},
      // A read that waits and gives EAGAIN fails, as one file at a time has it.
      {"uncached=0,read=EAGAIN@" + std::to_string(3 * PIECE + 5) + "/once", ""},
  };
  for (const Case& c : cases) {
    tree.write("BIG.DAT", data);
    tree.set_mtime("BIG.DAT", utc_time(1992, 7, 25, 14, 5, 36));
    const ProgramRun result = run(c.fault, {"big.dat"});
    EXPECT_EQ(result.out, echo("BIG.DAT  ") + (c.read.empty() ? program().cant_read(path("BIG.DAT"))
                                                              : report_block(path("BIG.DAT"), c.read, data.size())))
        << c.fault;
    EXPECT_EQ(result.status, c.read.empty() ? 2 : 0) << c.fault;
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

// The search is a snapshot: what happens around a match after find first changes nothing about
// which file is read under its name.

TEST_P(Faults, ANameMadeDuringTheRunTakesNoMatchsAlias) {
  // The newcomer sorts first: an alias worked out again at the open would name it.
  file("long name b.txt", "bravo");
  const ProgramRun result = run("pause=open@1", {"*.txt"}, "printf alpha > 'long name a.txt'");
  EXPECT_EQ(result.out,
            echo("*.TXT  ") + report_block(path(program().dos ? "LONGNA~1.TXT" : "long name b.txt"), "bravo"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, ASizeThatCrossesTheLargeFileBoundAfterTheSearchChangesNothing) {
  // Whether a file is read alone is told from the size its search found: a small file that grows
  // past 4 MiB before its open, and a large one cut to a few bytes, are read as they are then, in
  // their order. fensumd's block shows the size its search found, fensum's the size once open.
  const std::string large = pattern((5 << 20) + 3);
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  file("C.DAT", large);
  file("D.DAT", "delta");
  const std::string grown = pattern((6 << 20) + 1).replace(0, 5, "grown");
  tree.write("GROWN.BIN", grown);
  const ProgramRun result = run("pause=open@2,pause=open@3", {"*.dat"},
                                "if [ $FENSUM_PAUSE_COUNT = 2 ]; then cp GROWN.BIN B.DAT; else head -c 7 GROWN.BIN > "
                                "C.DAT; fi && " +
                                    stamp("B.DAT") + " && " + stamp("C.DAT"));
  EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") +
                            report_block(path("B.DAT"), grown, program().dos ? 5 : grown.size()) +
                            report_block(path("C.DAT"), grown.substr(0, 7), program().dos ? large.size() : 7) +
                            report_block(path("D.DAT"), "delta"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, ALargeFileGoneBeforeItsOpenGetsTheCantOpenLineInItsPlace) {
  // Where the search gives no size, the pass queries it before the open; a large file is then
  // opened only at its turn, after the files before it and while those after it may have been read.
  file("A.DAT", "alpha");
  file("C.DAT", pattern((5 << 20) + 3));
  file("D.DAT", "delta");
  const struct {
    const char* change;
    int dos_error;
  } cases[] = {{"rm C.DAT", 2}, {"rm C.DAT && mkdir C.DAT", 5}};
  for (const auto& c : cases) {
    const ProgramRun result = run("pause=open@2", {"*.dat"}, c.change);
    EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") +
                              program().cant_open(c.dos_error, path("C.DAT")) + report_block(path("D.DAT"), "delta"))
        << c.change;
    EXPECT_EQ(result.status, 2) << c.change;
    std::filesystem::remove_all(path("C.DAT"));
    file("C.DAT", pattern((5 << 20) + 3));
  }
}

TEST_P(Faults, ADirectoryReplacedBetweenTwoPatternsIsReadAnew) {
  tree.make_directory("SUB");
  file("SUB/A.DAT", "old");
  const ProgramRun result = run("pause=find@2", {"sub/a.dat", "sub/a.dat"},
                                "mv SUB GONE && mkdir SUB && printf new > SUB/A.DAT && " + stamp("SUB/A.DAT"));
  EXPECT_EQ(result.out, echo("SUB/A.DAT  SUB/A.DAT  ") + report_block(path("SUB/A.DAT"), "old") + "\n" +
                            report_block(path("SUB/A.DAT"), "new"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, AMatchGoneBeforeItsOpenIsNotReplacedByItsCaseTwin) {
  file("REP.TXT", "upper");
  file("rep.txt", "lower");
  const ProgramRun result = run("pause=open@1", {"rep*.txt"}, "rm REP.TXT");
  EXPECT_EQ(result.out, echo("REP*.TXT  ") + program().cant_open(2, path("REP.TXT")) +
                            report_block(path(program().dos ? "REP~1.TXT" : "rep.txt"), "lower"));
  EXPECT_EQ(result.status, 2);
}

TEST_P(Faults, AMatchThatChangesBeforeItsTurnGetsTheCantOpenLine) {
  // B.DAT changes before its turn, as its status is queried: it is never passed over in silence,
  // never waited on, and never another file.
  file("A.DAT", "alpha");
  file("B.DAT", "bravo");
  file("C.DAT", "charlie");
  // The shell cannot make a socket: one made here waits under a name no pattern matches.
  ASSERT_TRUE(make_socket(path("SOCKET"))) << path("SOCKET");
  const struct {
    const char* change;
    int dos_error;
  } cases[] = {
      {"rm B.DAT", 2},
      {"rm B.DAT && mkfifo B.DAT", 5},
      {"rm B.DAT && mkdir B.DAT", 5},
      {"rm B.DAT && ln -s /dev/null B.DAT", 5},
      {"mv SOCKET B.DAT", 5},
  };
  for (const auto& c : cases) {
    const ProgramRun result = run("pause=match@2", {"*.dat"}, c.change);
    EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path("A.DAT"), "alpha") +
                              program().cant_open(c.dos_error, path("B.DAT")) + report_block(path("C.DAT"), "charlie"))
        << c.change;
    EXPECT_EQ(result.status, 2) << c.change;
    std::filesystem::remove_all(path("B.DAT"));
    file("B.DAT", "bravo");
  }
}

TEST_P(Faults, TheDirectorySpeltAsTypedWins) {
  // Another user's DATA/ does not take the place of the data/ that was typed; the path shown is
  // still the upper-cased pattern's.
  tree.make_directory("data");
  tree.make_directory("DATA");
  file("data/A.DAT", "lower");
  file("DATA/A.DAT", "upper");
  const ProgramRun result = run("", {"data/a.dat"});
  EXPECT_EQ(result.out, echo("DATA/A.DAT  ") + report_block(path("DATA/A.DAT"), "lower"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, AMatchIsOpenedBelowAParentThatMayNotBeSearched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  tree.make_directory("P/C");
  file("P/C/A.DAT", "alpha");
  ASSERT_EQ(::chmod(path("P/C").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path("P/C/A.DAT").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(path("P").c_str(), 0700), 0);
  RunOptions options;
  options.directory = path("P/C");
  options.drop_to_uid = 65534;
  const ProgramRun result = run("", {"a.dat"}, "", options);
  EXPECT_EQ(result.out, echo("A.DAT  ") + report_block(path("P/C/A.DAT"), "alpha"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, ACurrentDirectoryMountedOverDuringTheRun) {
  tree.make_directory("HERE");
  file("HERE/A.DAT", "below");
  if (::mount("fensum-test", path("HERE").c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "this system lets the tests mount nothing";
  ::umount(path("HERE").c_str());
  RunOptions options;
  options.directory = path("HERE");
  const ProgramRun result =
      run("pause=open@1", {"a.dat"}, "mount -t tmpfs fensum-test . && cd . && printf above > A.DAT", options);
  ::umount(path("HERE").c_str());
  EXPECT_EQ(result.out, echo("A.DAT  ") + report_block(path("HERE/A.DAT"), "below"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, RecordLocksOfAnotherProcess) {
  // This process stands for the other: its open-file-description locks conflict with the program's.
  file("A.DAT", "alpha");
  const int holder = ::open(path("A.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  const auto lock = [holder](short type) { return record_lock(holder, F_OFD_SETLK, type, 1, 1); };
  ASSERT_EQ(lock(F_RDLCK), 0);
  ProgramRun result = run("", {"a.dat"});
  EXPECT_EQ(result.out, echo("A.DAT  ") + (program().dos ? report_block(path("A.DAT"), "alpha")
                                                         : program().cant_open(32, path("A.DAT"))));
  ASSERT_EQ(lock(F_WRLCK), 0);
  result = run("", {"a.dat"});
  EXPECT_EQ(result.out, echo("A.DAT  ") + program().cant_open(32, path("A.DAT")));
  EXPECT_EQ(result.status, 2);
  ::close(holder);
}

TEST_P(Faults, AChangingDirectoryIsListedOnce) {
  // A file is made before every open; a second listing of the directory would fail (the reads of
  // one listing of three names are all that pass). The lower-case names have upper-case 8.3 names.
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) file(name, name);
  const ProgramRun result = run("readdir=EIO@6,pause=open", {"*.dat"}, ": > new$FENSUM_PAUSE_COUNT.dat");
  const auto shown = [&](const char* name) {
    return program().dos ? std::string(1, name[0] - 'a' + 'A') + ".DAT" : std::string(name);
  };
  EXPECT_EQ(result.out, echo("*.DAT  ") + report_block(path(shown("a.dat")), "a.dat") +
                            report_block(path(shown("b.dat")), "b.dat") + report_block(path(shown("c.dat")), "c.dat"));
  EXPECT_EQ(result.status, 0);
}

TEST_P(Faults, AFaultListThatCannotBeParsedEndsTheRun) {
  const ProgramRun result = run("open=EWHAT", {"*"});
  EXPECT_EQ(result.status, 125);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Faults,
                         ::testing::Combine(::testing::Values(FENSUM, FENSUMD), ::testing::Values(1, 8)),
                         [](const ::testing::TestParamInfo<std::tuple<Program, int>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_jobs" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
