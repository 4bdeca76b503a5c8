// The floor under fensum on many small files: what the host's calls alone take. Lists a directory
// (sorted by bytes), then reads every file on N threads with the calls fensum makes for each (open,
// flock, the two record-lock calls, fstat, one read, close), and nothing else: no CRC, no report.
// Prints the milliseconds of the listing and of the reads, N threads sharing one descriptor table,
// then each with a table of its own (unshare), the way fensum's workers read.
//
//   small_files_floor DIR THREADS [ROUNDS]
//
// Each figure is the median of ROUNDS runs (default 9), the files in the page cache.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t READ_CHUNK = 32767;
constexpr std::size_t BATCH = 32;

struct Times {
  double list_ms = 0, read_ms = 0;
};

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> list(int directory) {
  std::vector<std::string> names;
  DIR* dir = ::fdopendir(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void read_one(int directory, const std::string& name, unsigned char* buffer) {
  const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX | LOCK_NB);
  struct flock hold {};
  hold.l_type = F_RDLCK;
  ::fcntl(fd, F_OFD_SETLK, &hold);
  struct flock query {};
  query.l_type = F_WRLCK;
  ::fcntl(fd, F_OFD_GETLK, &query);
  struct stat st;
  ::fstat(fd, &st);
  while (::read(fd, buffer, READ_CHUNK) == static_cast<ssize_t>(READ_CHUNK)) {
  }
  ::close(fd);
}

Times run(const char* path, std::size_t threads, bool own_tables) {
  Times times;
  const auto start = std::chrono::steady_clock::now();
  const int directory = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::vector<std::string> names = list(directory);
  times.list_ms = since(start);
  const auto reads = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    if (own_tables) ::unshare(CLONE_FILES);
    std::vector<unsigned char> buffer(READ_CHUNK);
    for (;;) {
      const std::size_t first = next.fetch_add(BATCH);
      if (first >= names.size()) return;
      for (std::size_t i = first; i < std::min(first + BATCH, names.size()); ++i)
        read_one(directory, names[i], buffer.data());
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
  times.read_ms = since(reads);
  ::close(directory);
  return times;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: small_files_floor DIR THREADS [ROUNDS]\n");
    return 2;
  }
  const std::size_t threads = std::max(1ul, std::strtoul(argv[2], nullptr, 10));
  const std::size_t rounds = argc > 3 ? std::max(1ul, std::strtoul(argv[3], nullptr, 10)) : 9;
  for (const bool own_tables : {false, true}) {
    std::vector<double> listed, read, total;
    run(argv[1], threads, own_tables);  // warm-up
    for (std::size_t i = 0; i < rounds; ++i) {
      const Times t = run(argv[1], threads, own_tables);
      listed.push_back(t.list_ms);
      read.push_back(t.read_ms);
      total.push_back(t.list_ms + t.read_ms);
    }
    std::printf("%s: list %.1f ms, read on %zu threads %.1f ms, total %.1f ms\n",
                own_tables ? "own tables" : "one table", median(listed), threads, median(read), median(total));
  }
}
