// The system calls that reading whole trees as fensum-compare reads them takes, and nothing else:
// every directory listed once through its descriptor, every regular file opened below it, locked as
// the programs lock it (an exclusive flock, a read lock over the whole file, the query for others'
// locks), its status queried, read to its end in reads of 32,767 bytes and closed. No CRC, no
// sorting, no report, one thread: what no program that keeps those locks can go below.
// With --no-locks the three lock calls are left out, as a comparison of trees without them makes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t READ_CHUNK = 32767;

struct Totals {
  std::uint64_t files = 0, bytes = 0;
};

struct flock whole_file(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  return range;
}

void read_file(int directory, const char* name, bool locks, std::vector<char>& buffer, Totals& totals) {
  const int fd = ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (locks) {
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct flock hold = whole_file(F_RDLCK);
    ::fcntl(fd, F_OFD_SETLK, &hold);
    struct flock query = whole_file(F_WRLCK);
    ::fcntl(fd, F_OFD_GETLK, &query);
  }
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    // As the programs read: until a read falls short once the size is read.
    std::uint64_t delivered = 0;
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      delivered += static_cast<std::uint64_t>(n);
      if (static_cast<std::size_t>(n) < buffer.size() && delivered >= static_cast<std::uint64_t>(st.st_size)) break;
    }
    ++totals.files;
    totals.bytes += delivered;
  }
  ::close(fd);
}

// The files of the directory open at fd, then its subdirectories, depth first; closes fd.
void walk(int fd, bool locks, std::vector<char>& buffer, Totals& totals) {
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> files, directories;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_REG) files.emplace_back(name);
    if (entry->d_type == DT_DIR) directories.emplace_back(name);
  }
  for (const std::string& name : files) read_file(fd, name.c_str(), locks, buffer, totals);
  for (const std::string& name : directories) {
    const int below = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below >= 0) walk(below, locks, buffer, totals);
  }
  ::closedir(listing);
}

}  // namespace

int main(int argc, char** argv) {
  bool locks = true;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--no-locks") == 0) {
    locks = false;
    first = 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: tree_calls [--no-locks] DIR...\n");
    return 2;
  }
  std::vector<char> buffer(READ_CHUNK);
  Totals totals;
  for (int k = first; k < argc; ++k) {
    const int fd = ::open(argv[k], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(argv[k]);
      return 2;
    }
    walk(fd, locks, buffer, totals);
  }
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(totals.files),
              static_cast<unsigned long long>(totals.bytes));
  return 0;
}
