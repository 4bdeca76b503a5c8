// Both programs on what users' machines hold: huge directories, few descriptors, paths deeper than
// PATH_MAX, odd names, and standard output that cannot be written or is closed early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
constexpr bool ADDRESS_SANITIZER = __has_feature(address_sanitizer);
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool THREAD_SANITIZER = true;
#elif defined(__has_feature)
constexpr bool THREAD_SANITIZER = __has_feature(thread_sanitizer);
#else
constexpr bool THREAD_SANITIZER = false;
#endif

namespace {

struct Program {
  std::string binary;
  const char* name;
  bool dos;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program FENSUM{fensum_path(), "fensum", false};
const Program FENSUMD{FENSUMD_BINARY, "fensumd", true};

class World : public ::testing::TestWithParam<Program> {
 protected:
  // Reading one file at a time and reading ahead, which must agree (runs_agree).
  ProgramRun run(std::vector<std::string> words, RunOptions options = {}) {
    words.insert(words.begin(), GetParam().name);
    if (options.directory.empty()) options.directory = tree.path();
    return runs_agree(GetParam().binary, words, options);
  }
  void file(std::string_view name, std::string_view bytes) {
    tree.write(name, bytes);
    tree.set_mtime(name, utc_time(1992, 7, 25, 14, 5, 36));
  }
  // Files F0000.DAT and on, each holding its name.
  void numbered_files(int count) {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.DAT", i);
      file(name, name);
    }
  }
  // One run in an address space of kib KiB, with FENSUM_JOBS=jobs (empty: the default workers).
  ProgramRun run_limited(std::vector<std::string> words, long long kib, const std::string& jobs) {
    words.insert(words.begin(), GetParam().name);
    RunOptions options;
    options.directory = tree.path();
    options.max_address_space = kib << 10;
    options.env = {"FENSUM_JOBS=" + jobs};
    return run_program(GetParam().binary, words, options);
  }
  TempTree tree;
};

// Everything after the echo of the command line.
std::string reports(const std::string& out) {
  const std::size_t at = out.find("\nCommand line entered:\n");
  const std::size_t end = at == std::string::npos ? at : out.find("\n\n", at + 23);
  return end == std::string::npos ? out : out.substr(end + 2);
}

// The lines that follow a blank line or begin the reports: the paths of report blocks.
std::vector<std::string> block_paths(const std::string& out) {
  std::vector<std::string> paths;
  std::istringstream in(reports(out));
  std::string line, previous = "";
  bool first = true;
  while (std::getline(in, line)) {
    if ((first || previous.empty()) && !line.empty() && line.find(" Not found") == std::string::npos &&
        line.find("Can't ") == std::string::npos)
      paths.push_back(line);
    first = false;
    previous = line;
  }
  return paths;
}

// The report block in out that begins with path.
std::string block_of(const std::string& out, const std::string& path) {
  const std::size_t at = out.find(path + "\n");
  return at == std::string::npos ? "" : out.substr(at, out.find("\n\n", at) + 2 - at);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_P(World, ADirectoryOfAHundredThousandFiles) {
  constexpr int COUNT = 100000;
  std::vector<int> order(COUNT);
  for (int i = 0; i < COUNT; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  for (int i : order) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%06d", i % 2 ? 'f' : 'F', i);
    const int fd = ::open((tree / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  const ProgramRun result = run({"f*"});
  EXPECT_EQ(result.status, 0);
  const std::vector<std::string> paths = block_paths(result.out);
  ASSERT_EQ(paths.size(), static_cast<std::size_t>(COUNT));
  for (int i = 0; i < COUNT; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%06d", i % 2 && !GetParam().dos ? 'f' : 'F', i);
    if (paths[static_cast<std::size_t>(i)] != tree / name) {
      ADD_FAILURE() << "at " << i << ": " << paths[static_cast<std::size_t>(i)];
      break;
    }
  }
  // The names and their order take a few MiB and nothing grows with the files read: about 27 MiB in
  // all. The sanitizers' shadow memory and quarantine would dwarf that.
  if (!ADDRESS_SANITIZER && !THREAD_SANITIZER) {
    EXPECT_LT(result.peak_rss_kib, 64 * 1024) << "peak RSS KiB";
  }
}

TEST_P(World, SixteenDescriptorsForAThousandFiles) {
  // 20 directories of 50: a descriptor kept per file or per search would run out long before the end.
  std::vector<std::string> words;
  for (int d = 0; d < 20; ++d) {
    const std::string directory = "D" + std::to_string(d);
    tree.make_directory(directory);
    for (int f = 0; f < 50; ++f) file(directory + "/F" + std::to_string(f) + ".DAT", std::to_string(d * 50 + f));
    words.push_back(directory + "/*.dat");
  }
  words.push_back("nowhere/*");
  RunOptions options;
  options.max_open_files = 16;
  const ProgramRun result = run(words, options);
  EXPECT_EQ(count_of(result.out, " Bytes Processed\n"), 1000u);
  EXPECT_EQ(count_of(result.out, "Can't "), 0u);
  EXPECT_NE(result.out.find(report_block(tree / "D19/F49.DAT", "999")), std::string::npos);
  EXPECT_EQ(result.status, 2);  // for nowhere/*
}

std::string pattern(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  return data;
}

TEST_P(World, LargeFilesAmongSmallOnes) {
  // Files above 4 MiB are read one at a time, in their order; a multiple of the read chunk ends
  // with an empty read, and 4 MiB itself is not large.
  struct File {
    const char* name;
    std::size_t size;
  };
  const File files[] = {{"A.DAT", 10},      {"B.DAT", 5 << 20},     {"C.DAT", 0},    {"D.DAT", (6 << 20) + 1},
                        {"E.DAT", 4 << 20}, {"F.DAT", 32767 * 300}, {"G.DAT", 32767}};
  std::string expected;
  unsigned seed = 1;
  for (const File& f : files) {
    const std::string data = pattern(f.size, seed++);
    file(f.name, data);
    expected += report_block(tree / f.name, data);
  }
  const ProgramRun result = run({"*.dat"});
  EXPECT_EQ(reports(result.out), expected);
  EXPECT_EQ(result.status, 0);
}

TEST_P(World, ThreadsThatCannotBeMade) {
  // An address space too small for the stacks of the workers asked for: the run goes on with the
  // threads it could make, or none, and reads every file.
  if (ADDRESS_SANITIZER || THREAD_SANITIZER) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
  if (under_emulator()) GTEST_SKIP() << "the emulator needs the address space";
  std::string expected;
  for (int i = 10; i < 50; ++i) {
    const std::string name = std::string("F").append(std::to_string(i)).append(".DAT");
    file(name, name);
    expected += report_block(tree / name, name);
  }
  RunOptions options;
  options.directory = tree.path();
  options.max_address_space = 64ll << 20;
  options.env = {"FENSUM_JOBS=200"};
  const ProgramRun result = run_program(GetParam().binary, {GetParam().name, "*.dat"}, options);
  EXPECT_EQ(reports(result.out), expected);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

TEST_P(World, AReportWrittenIntoTheTreeItChecks) {
  // Standard output is a file among the matches: it is read at its turn, once everything printed
  // before its block has been written to it, so that its block is that of just those bytes, one at a
  // time as on many workers and in every run. Blocks of other files come before and after it.
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%03d.DAT", i % 2 ? 'A' : 'Z', i);
    file(name, name);
  }
  const std::string report = tree / "REPORT.TXT";
  for (const char* jobs : {"1", "8", "8", "8", "8", "8", "64"}) {
    RunOptions options;
    options.directory = tree.path();
    options.stdout_path = report;
    options.env = {std::string("FENSUM_JOBS=") + jobs};
    const ProgramRun result = run_program(GetParam().binary, {GetParam().name, GetParam().dos ? "*.*" : "*"}, options);
    EXPECT_EQ(result.status, 0) << jobs;
    std::ifstream in(report, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(count_of(out, " Bytes Processed\n"), 301u) << jobs;
    const std::string block = block_of(out, report);
    const std::size_t at = out.find("\n" + report + "\n");
    ASSERT_NE(at, std::string::npos) << jobs;
    const std::string before = out.substr(0, at + 1);
    // The stamp line: the size in 10 columns, a blank, then the date and time, which the writing sets.
    const std::string stamp_line = block.substr(block.find(" Bytes Processed\n") + 17);
    const std::string stamp = stamp_line.substr(11, stamp_line.find("     16-bit") - 11);
    EXPECT_EQ(block, report_block(report, before, before.size(), stamp)) << jobs;
  }
}

// The least address space, a multiple of step KiB up to 256 MiB, in which completes(kib) holds, by
// bisection; 0 when it does not hold at 256 MiB.
template <class Completes>
long long least_kib(Completes&& completes, long long step) {
  long long low = 0, high = (256ll << 10) / step;
  if (!completes(high * step)) return 0;
  while (high - low > 1) {
    const long long middle = (low + high) / 2;
    (completes(middle * step) ? high : low) = middle;
  }
  return high * step;
}

TEST_P(World, AnAddressSpaceLimitStopsNoRunThatOneAtATimeCompletes) {
  // Under ulimit -v, reading ahead leaves what one file at a time needs: small stacks, workers made
  // once the search has listed, and fewer workers, or none, when little is left. Wherever one file
  // at a time completes, from the least address space it needs up, reading ahead prints the same.
  if (ADDRESS_SANITIZER || THREAD_SANITIZER) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
  if (under_emulator()) GTEST_SKIP() << "the emulator needs the address space";
  numbered_files(2000);
  const auto run_under = [&](long long kib, const char* jobs) { return run_limited({"*.dat"}, kib, jobs); };
  // The least whole MiB in which one file at a time completes.
  const long long least = least_kib([&](long long kib) { return run_under(kib, "1").status == 0; }, 1024);
  ASSERT_GT(least, 0);
  for (const long long kib : {least, least + 1024, least + 2048, least + 4096, least + 8192, least + 16384, 32000ll,
                              48000ll, 64000ll, 65536ll, 100000ll, 131072ll, 262144ll}) {
    if (kib < least) continue;
    const ProgramRun alone = run_under(kib, "1");
    const ProgramRun ahead = run_under(kib, "8");
    EXPECT_EQ(alone.status, 0) << kib << " KiB";
    EXPECT_EQ(ahead.status, 0) << kib << " KiB";
    EXPECT_EQ(ahead.out, alone.out) << kib << " KiB";
    EXPECT_EQ(ahead.err, "") << kib << " KiB";
  }
}

TEST_P(World, AnAddressSpaceLimitStopsNoLaterSearchThatOneAtATimeCompletes) {
  // The workers of the first file name end before the second is searched and give their stacks
  // back, so that the second search, of 50,000 names, has the room one file at a time gives it.
  // Wherever one file at a time completes, from the least address space it needs (to 64 KiB) up,
  // the default workers print the same. (The stacks that the C library kept for later threads, and
  // the workers' read buffers on the heap, took about 1.2 MiB more; what the workers' passes left
  // in the heap after 2,000 matches, about 270 KiB more.)
  if (ADDRESS_SANITIZER || THREAD_SANITIZER) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
  if (under_emulator()) GTEST_SKIP() << "the emulator needs the address space";
  tree.make_directory("SUB");
  for (int i = 0; i < 50000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "SUB/G%05d.DAT", i);
    const int fd = ::open((tree / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  for (const int first : {100, 2000}) {
    numbered_files(first);
    const auto run_under = [&](long long kib, const char* jobs) {
      return run_limited({"*.dat", GetParam().dos ? "sub/*.*" : "sub/*"}, kib, jobs);
    };
    const long long least = least_kib([&](long long kib) { return run_under(kib, "1").status == 0; }, 64);
    ASSERT_GT(least, 0);
    int compared = 0;
    for (const long long kib : {least, least + 64, least + 256, least + 1024, least + 2048, least + 4096, 32000ll,
                                48000ll, 64000ll, 65536ll, 100000ll, 131072ll}) {
      const ProgramRun alone = run_under(kib, "1");
      if (alone.status != 0) continue;
      const ProgramRun ahead = run_under(kib, "");
      EXPECT_EQ(ahead.status, 0) << first << " first, " << kib << " KiB, one at a time from " << least;
      EXPECT_EQ(ahead.out, alone.out) << first << " first, " << kib << " KiB";
      EXPECT_EQ(ahead.err, "") << first << " first, " << kib << " KiB";
      ++compared;
    }
    EXPECT_GE(compared, 8) << first << " first";
  }
}

// Makes levels directories named component, each in the one before, below the tree: deep is the
// last one's path, and the result an O_PATH descriptor of it (-1 where one could not be made).
int make_deep_directory(const TempTree& tree, const std::string& component, int levels, std::string& deep) {
  return tree.make_deep("", levels, component, deep);
}

TEST_P(World, PathsDeeperThanPathMax) {
  // 40 directories of 120 characters: about 4,840 bytes below the tree.
  const std::string component(120, 'D');
  std::string deep;
  const int fd = make_deep_directory(tree, component, 40, deep);
  ASSERT_GE(fd, 0);
  const std::string relative = deep.substr(tree.path().size() + 1) + "/";
  const int out = ::openat(fd, "DEEP.TXT", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::write(out, "deep", 4), 4);
  const timespec stamp[2] = {{utc_time(1992, 7, 25, 14, 5, 36), 0}, {utc_time(1992, 7, 25, 14, 5, 36), 0}};
  ::futimens(out, stamp);
  ::close(out);
  ::close(fd);
  ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));

  const ProgramRun from_root = run({relative + "deep.txt", relative + std::string(300, 'N') + "/deep.txt"});
  EXPECT_EQ(reports(from_root.out),
            report_block(deep + "/DEEP.TXT", "deep") + relative + std::string(300, 'N') + "/DEEP.TXT Not found\n\n");
  EXPECT_EQ(from_root.status, 2);

  RunOptions inside;
  inside.directory = deep;
  const ProgramRun from_deep = run({"deep.txt", "../" + component + "/*.txt"}, inside);
  EXPECT_EQ(reports(from_deep.out), report_block(deep + "/DEEP.TXT", "deep") + "\n" +
                                        report_block(deep + "/../" + component + "/DEEP.TXT", "deep"));
  EXPECT_EQ(from_deep.status, 0);
}

TEST_P(World, MemoryDoesNotGrowWithPathLength) {
  // A current directory 200 KB deep with 300 files: what waits to be printed is bounded by its
  // bytes, so the workers hold a few of these paths at a time, not a ring of them.
  if (ADDRESS_SANITIZER || THREAD_SANITIZER) GTEST_SKIP() << "the sanitizers' shadow memory would dwarf it";
  if (under_emulator()) GTEST_SKIP() << "the emulator's own memory would count";
  std::string deep;
  const int fd = make_deep_directory(tree, std::string(250, 'D'), 800, deep);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 300; ++i) {
    const int out = ::openat(fd, ("F" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    ::close(out);
  }
  ::close(fd);
  long peak[3] = {};
  const int jobs[3] = {1, 8, 64};
  for (int i = 0; i < 3; ++i) {
    RunOptions options;
    options.directory = deep;
    options.stdout_path = "/dev/null";  // 60 MB of paths
    options.env = {"FENSUM_JOBS=" + std::to_string(jobs[i])};
    const ProgramRun result = run_program(GetParam().binary, {GetParam().name, GetParam().dos ? "*.*" : "*"}, options);
    EXPECT_EQ(result.status, 0) << jobs[i];
    peak[i] = result.peak_rss_kib;
  }
  // One at a time about 4 MiB; each worker adds what its own passes hold (here 8 workers add about
  // 5 MiB and 64 about 15 to 30), where a ring of such paths would add well over 100.
  EXPECT_LT(peak[1], peak[0] + 16 * 1024) << "peak RSS KiB, 8 workers against one at a time";
  EXPECT_LT(peak[2], peak[0] + 64 * 1024) << "peak RSS KiB, 64 workers against one at a time";
}

TEST_P(World, NamesWithHighBytesBlanksAndControlCharacters) {
  struct Name {
    std::string host, shown;
  };
  const std::vector<Name> names = {{"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
                                   {"\xFF\x80\xA0", "\xFF?\xA0"},
                                   {"c1\xC2\x9B[2J", "c1?[2J"},
                                   {"rtl\xE2\x80\xAEtxt.exe", "rtl?txt.exe"},
                                   {"two words", "two words"},
                                   {" lead", " lead"},
                                   {"trail ", "trail "},
                                   {"tab\there", "tab?here"},
                                   {"del\x7F", "del?"},
                                   {"nl\nname", "nl?name"},
                                   {"\x01", "?"}};
  std::vector<std::string> data;
  for (std::size_t i = 0; i < names.size(); ++i) {
    data.push_back("content " + std::to_string(i));
    file(names[i].host, data.back());
  }
  const ProgramRun all = run({"*.*"});
  EXPECT_EQ(all.status, 0);
  const std::vector<std::string> paths = block_paths(all.out);
  ASSERT_EQ(paths.size(), names.size()) << all.out;
  for (const std::string& path : paths)
    for (unsigned char c : path) EXPECT_TRUE(c >= 0x20 && c != 0x7F && (!GetParam().dos || c < 0x80)) << path;
  // Each file is read, and a word naming it as it was printed (fensumd: its 8.3 alias) reads it again.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (GetParam().dos) {
      EXPECT_NE(all.out.find(report_block("", data[i]).substr(1)), std::string::npos) << i;
      const ProgramRun again = run({paths[i].substr(tree.path().size() + 1)});
      EXPECT_EQ(reports(again.out), block_of(all.out, paths[i]));
    } else {
      const std::string block = report_block(tree / names[i].shown, data[i]);
      EXPECT_NE(all.out.find(block), std::string::npos) << i;
      EXPECT_EQ(reports(run({names[i].host}).out), block) << i;
    }
  }
}

TEST_P(World, StandardOutputThatCannotBeWritten) {
  for (int i = 0; i < 200; ++i) file(std::string("F").append(std::to_string(i)), "x");
  RunOptions full;
  full.stdout_path = "/dev/full";
  const ProgramRun result = run({"*"}, full);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, std::string(GetParam().name) + ": can't write standard output: No space left on device\n");
  // The usage text too: its status 1 gives way, since the text was not shown.
  EXPECT_EQ(run({}, full).status, 3);
}

TEST_P(World, APipeClosedEarly) {
  // The shell runs the program into `head -n 1`, which stops reading after the first line; the
  // output is larger than a pipe holds, so the program writes to a closed pipe.
  file("X", "x");
  struct Case {
    const char* setup;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"", 128 + SIGPIPE, ""},
      {"trap '' PIPE;", 3, std::string(GetParam().name) + ": can't write standard output: Broken pipe\n"}};
  for (const Case& c : cases) {
    std::vector<std::string> words = {"sh", "-c",
                                      std::string(c.setup) + " (\"$0\" \"$@\"; echo \"status $?\" >&2) | head -n 1"};
    for (const std::string& w : program_words(GetParam().binary)) words.push_back(w);
    words.insert(words.end(), 5000, "x");
    RunOptions options;
    options.directory = tree.path();
    const ProgramRun shell = run_program("/bin/sh", words, options);
    EXPECT_EQ(shell.out, "\n") << c.setup;
    EXPECT_EQ(shell.err, c.err + "status " + std::to_string(c.status) + "\n") << c.setup;
    EXPECT_EQ(shell.status, 0) << c.setup;  // head's
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, World, ::testing::Values(FENSUM, FENSUMD),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
