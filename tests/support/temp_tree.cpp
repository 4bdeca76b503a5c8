/*
 * Makes a uniquely named directory for one test, fills it with files of chosen content, size and
 * time, and deletes it on destruction. Names given to the methods are relative to that root, and
 * operator/ turns them into full paths. Setup failures throw, while cleanup ignores its errors.
 * Directory chains too deep for one path are built and used through descriptors instead.
 */
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

TempTree::TempTree(const char* base) {
  // An unset or empty TMPDIR leads to /tmp.
  if (base == nullptr || ::access(base, W_OK | X_OK) != 0) base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fensum-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // The tree is named by its real path, so that it matches what the host reports as current.
  root_ = std::filesystem::canonical(buffer.data()).string();
}

TempTree::~TempTree() {
  // The overloads taking an error_code report failures through it instead of throwing out of the
  // destructor.
  std::error_code ignored;
  // Give back permissions a test took away, so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           root_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory gets its permissions back before the iterator's next step tries to enter it.
    // Links are passed over because permissions follows them and could change something outside
    // the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ignored);
  }
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void TempTree::write(std::string_view relative, std::string_view bytes) const {
  std::ofstream out(*this / relative, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since the stream stays in its failed state.
  if (!out) throw std::runtime_error("cannot write " + std::string(relative));
}

void TempTree::write_sparse(std::string_view relative, std::uint64_t size, std::string_view tail) const {
  const int fd = ::open((*this / relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + std::string(relative));
  // ftruncate sets the length first, then the tail is put over the last bytes: with size
  // 5000000000 and a tail of 3 bytes it starts at 4999999997. The tail must not be longer than
  // size.
  const bool written = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                       ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                           static_cast<ssize_t>(tail.size());
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write " + std::string(relative));
}

void TempTree::make_directory(std::string_view relative) const {
  // Missing parents are made as well, and a directory that already exists is no error.
  std::filesystem::create_directories(*this / relative);
}

void TempTree::set_mtime(std::string_view relative, std::time_t seconds) const {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (::utimensat(AT_FDCWD, (*this / relative).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set the time of " + std::string(relative));
}

int TempTree::make_deep(std::string_view relative, int levels, const std::string& component, std::string& deep) const {
  deep = relative.empty() ? root_ : *this / relative;
  int fd = ::open(deep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Each call sees one component only, so no path limit applies to the whole chain. The parent is
  // closed once the child is open, which keeps at most two descriptors in use at any depth. A
  // component that already exists makes mkdirat fail and ends the loop with -1.
  for (int level = 0; level < levels && fd >= 0; ++level) {
    const int next = ::mkdirat(fd, component.c_str(), 0755) == 0
                         ? ::openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                         : -1;
    ::close(fd);
    fd = next;
    deep += "/" + component;
  }
  return fd;
}

std::string TempTree::make_deep(std::string_view relative, int levels, const std::string& component, const char* file,
                                std::string_view bytes, std::time_t stamp) const {
  std::string deep;
  const int fd = make_deep(relative, levels, component, deep);
  if (fd < 0) throw std::runtime_error("cannot make the directories below " + std::string(relative));
  // Opened from the bottom directory's descriptor, because deep may be too long for open.
  const int out = ::openat(fd, file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ::close(fd);
  const timespec times[2] = {{stamp, 0}, {stamp, 0}};
  // The time is set after the write, which would otherwise replace it with the present.
  const bool written = out >= 0 && ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                       ::futimens(out, times) == 0;
  if (out >= 0) ::close(out);
  if (!written) throw std::runtime_error("cannot write " + std::string(file));
  return deep;
}

std::time_t utc_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so July 1992 is 92 and 6. timegm reads the fields
  // as UTC whatever TZ says: 25 July 1992 14:05:36 gives 712073136.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return ::timegm(&tm);
}
