// The host calls of the test builds. Each is the host's own unless FENSUM_FAULT, a comma-separated
// list, steers it:
//   open=E[@n]      opens of files (not of directories) fail with errno E, after the first n
//   diropen=E[@n]   opens of directories (each component of a path, a search's directory, its
//                   listing) fail with E, after the first n
//   read=E[@n]      reads fail with E once n bytes in all have been delivered; the read that
//                   reaches n is cut short there
//   fdopendir=E[@n] directory streams cannot be had, with E, after the first n
//   readdir=E[@n]   directory reads fail with E after the first n (each read gives one entry)
//   fstat=E[@n]     status queries of open descriptors fail with E, after the first n
//   fstatat=E[@n]   status queries of names fail with E, after the first n
//   alloc           the read buffer cannot be allocated
//   resize=s[@o]    the file being read is cut or extended to s bytes: once its bytes up to offset
//                   o have been delivered, else after the first read that delivers data (at
//                   offsets: once its first 32,767 bytes have been)
//   replace=F[@o]   the same, but the file's bytes become those of file F (the file is rewritten in
//                   place, as by a program that writes it anew)
//   uncached=o      reads without waiting (RWF_NOWAIT) find the bytes from offset o on not cached:
//                   one that starts there gives EAGAIN, one that crosses it is cut short there
//   fifo            the first file to be opened is replaced by a FIFO just before its open
//   pause=P[@n]     at the n-th pause point P (every one without @n) the shell command in
//                   FENSUM_PAUSE_RUN is run, with FENSUM_PAUSE_POINT and FENSUM_PAUSE_COUNT set, in
//                   the program's current directory; P is find (a search lists its directory),
//                   match (a match's status is queried, before its open) or open (a file is about
//                   to be opened). The command must succeed, else the process ends with status 125.
// E is a name: EACCES, EAGAIN, EINTR, EIO, EMFILE, ENFILE, ENOENT, ENOMEM. A fault written E[@n]/once
// fails one call only, the first that would fail, and lets every later one pass (a read so steered
// fails once at n bytes, then goes on). A fault of a directory's open, stream or reads written
// E:NAME fails every such call on the directory named NAME (its open by that name, the stream and
// reads of the directory so named), whenever it comes. A list that cannot be parsed ends the process
// with status 125, so that a test cannot pass on a fault it never made.
//
// Calls of several threads are counted under one lock, and a steered call waits for its turn, which
// the pool tells as the observer of its passes (pass_turn, pass_ended), so that a run reading ahead fails the very
// calls that reading one file at a time does. Where calls on directories are counted (diropen, fdopendir, readdir,
// fstat and fstatat without a NAME, pause=find), the walk lists each directory as it comes to it; otherwise it may
// list them ahead, on threads of their own, and faults named by directory fail the same calls whenever they come. Reads
// at offsets, which several threads make at once in one file, are steered by offset alike: a read fault counts the
// bytes before the file's first such read and then the file's offsets, so that the read that reaches n at an offset is
// cut short there and the next read there fails (with /once, only that one); a read without waiting that would fail
// with EAGAIN is answered EAGAIN and leaves the fault to the read that waits. A file changed at offset o is changed
// once its bytes before o have all been delivered; a read across o is cut short there, and reads past o wait for the
// change (without waiting: EAGAIN), so that every read sees the bytes reading one file at a time sees.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pass_observer.h"
#include "host/posix/read_at_offset.h"
#include "host/sys.h"

namespace host::sys {

namespace {

struct Fault {
  int error = 0;            // 0: the call is not steered
  std::uint64_t after = 0;  // calls, entries or bytes that still succeed
  bool once = false;        // the first failure ends the fault
  std::string name;         // the directory whose calls fail, in any order; empty: the calls are counted
};

struct Pause {
  std::string point;
  std::uint64_t at = 0;  // 0: every time
};

// A change of the file being read: to resize bytes, or to the bytes of the file replace names.
struct Change {
  bool pending = false;
  long long resize = -1;
  std::string replace;
  std::uint64_t at = 0;  // 0: after the first read that delivers data
};

struct Faults {
  Fault open, diropen, read, fdopendir, readdir, fstat, fstatat;
  bool alloc = false;
  bool fifo = false;
  Change change;
  std::uint64_t uncached = UINT64_MAX;
  std::vector<Pause> pauses;
};

// The keys of the calls that fail with an error, and the fault each steers.
struct FaultKey {
  std::string_view key;
  Fault Faults::*fault;
};
constexpr FaultKey FAULT_KEYS[] = {
    {"open", &Faults::open},           {"diropen", &Faults::diropen}, {"read", &Faults::read},
    {"fdopendir", &Faults::fdopendir}, {"readdir", &Faults::readdir}, {"fstat", &Faults::fstat},
    {"fstatat", &Faults::fstatat},
};

struct ErrorName {
  const char* name;
  int value;
};
constexpr ErrorName ERROR_NAMES[] = {{"EACCES", EACCES}, {"EAGAIN", EAGAIN}, {"EINTR", EINTR},   {"EIO", EIO},
                                     {"EMFILE", EMFILE}, {"ENFILE", ENFILE}, {"ENOENT", ENOENT}, {"ENOMEM", ENOMEM}};

[[noreturn]] void bad(std::string_view entry) {
  std::fprintf(stderr, "FENSUM_FAULT: cannot use \"%.*s\"\n", static_cast<int>(entry.size()), entry.data());
  std::_Exit(125);
}

std::uint64_t number(std::string_view text, std::string_view entry) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) bad(entry);
  return std::strtoull(std::string(text).c_str(), nullptr, 10);
}

Fault fault(std::string_view value, std::string_view entry) {
  Fault f;
  if (value.ends_with("/once")) {
    f.once = true;
    value.remove_suffix(5);
  }
  if (const std::size_t colon = value.find(':'); colon != std::string_view::npos) {
    f.name = std::string(value.substr(colon + 1));
    value = value.substr(0, colon);
    if (f.name.empty() || f.once) bad(entry);
  }
  const std::size_t at = value.find('@');
  for (const ErrorName& e : ERROR_NAMES)
    if (value.substr(0, at) == e.name) f.error = e.value;
  if (f.error == 0 || (at != std::string_view::npos && !f.name.empty())) bad(entry);
  if (at != std::string_view::npos) f.after = number(value.substr(at + 1), entry);
  return f;
}

Change change_of(std::string_view value, std::string_view entry, bool resize) {
  const std::size_t at = value.find('@');
  Change c;
  c.pending = true;
  if (resize)
    c.resize = static_cast<long long>(number(value.substr(0, at), entry));
  else
    c.replace = std::string(value.substr(0, at));
  if (c.replace.empty() && !resize) bad(entry);
  if (at != std::string_view::npos) c.at = number(value.substr(at + 1), entry);
  return c;
}

Pause pause_of(std::string_view value, std::string_view entry) {
  const std::size_t at = value.find('@');
  Pause p{std::string(value.substr(0, at))};
  if (p.point != "find" && p.point != "match" && p.point != "open") bad(entry);
  if (at != std::string_view::npos) p.at = number(value.substr(at + 1), entry);
  return p;
}

Faults parse(const char* text) {
  Faults f;
  std::string_view rest = text != nullptr ? text : "";
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view entry = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::size_t eq = entry.find('=');
    const std::string_view key = entry.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
    const FaultKey* steered = nullptr;
    for (const FaultKey& k : FAULT_KEYS)
      if (key == k.key) steered = &k;
    if (steered != nullptr) {
      f.*steered->fault = fault(value, entry);
      const bool of_directories = steered->fault == &Faults::diropen || steered->fault == &Faults::fdopendir ||
                                  steered->fault == &Faults::readdir;
      if (!(f.*steered->fault).name.empty() && !of_directories) bad(entry);
    } else if (entry == "alloc")
      f.alloc = true;
    else if (entry == "fifo")
      f.fifo = true;
    else if (key == "resize" || key == "replace")
      f.change = change_of(value, entry, key == "resize");
    else if (key == "uncached")
      f.uncached = number(value, entry);
    else if (key == "pause")
      f.pauses.push_back(pause_of(value, entry));
    else
      bad(entry);
  }
  return f;
}

Faults faults = parse(std::getenv("FENSUM_FAULT"));

// Guards faults and the turns.
std::mutex seam;
std::condition_variable turn_changed;
std::uint64_t ended = 0;                  // passes 0 to ended-1 have ended
std::set<std::uint64_t> ended_later;      // passes past ended that have ended
thread_local std::uint64_t position = 0;  // the calling thread's place in the run
std::condition_variable changed;          // the file being read has been changed

// A file read at offsets, from its first such read to its close.
struct AtOffsets {
  std::uint64_t budget = 0;                          // the read fault's bytes left before the file's first byte
  bool failed = false;                               // a read of it failed by the read fault
  std::uint64_t end = 0;                             // the furthest offset delivered
  std::map<std::uint64_t, std::uint64_t> delivered;  // below the change's offset: start -> end
};
// Files by device and inode: the threads that read one file at offsets each read it through a
// descriptor of their own table.
using FileKey = std::pair<dev_t, ino_t>;
std::map<FileKey, AtOffsets> at_offsets;
FileKey changing{0, 0};  // the file read at offsets that the change is for ({0, 0}: none yet)

FileKey key_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

// Waits until every pass before the calling thread's has ended.
void wait_turn(std::unique_lock<std::mutex>& lock) {
  turn_changed.wait(lock, [] { return ended >= position; });
}

// The last component of the path of the directory open as fd.
std::string directory_name(int fd) {
  char path[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  if (n <= 0) return {};
  const std::string_view whole(path, static_cast<std::size_t>(n));
  return std::string(whole.substr(whole.rfind('/') + 1));
}

// Whether the calls on directories come in the order of reading one file at a time: where any of
// them is counted.
bool directories_counted(const Faults& f) {
  for (const Fault* fault : {&f.diropen, &f.fdopendir, &f.readdir, &f.fstat, &f.fstatat})
    if (fault->error != 0 && fault->name.empty()) return true;
  for (const Pause& p : f.pauses)
    if (p.point == "find") return true;
  return false;
}

// True when the call fails now; else one more of those allowed is used up. Called with seam held.
// A fault named by directory fails the calls on the directory of that name, whenever they come
// (named: the name of the directory the call is on).
bool fails(Fault& f, std::unique_lock<std::mutex>& lock, std::string_view named = {}) {
  if (f.error == 0) return false;
  if (!f.name.empty()) {
    if (named != f.name) return false;
    errno = f.error;
    return true;
  }
  wait_turn(lock);
  if (f.error == 0) return false;
  if (f.after > 0) {
    --f.after;
    return false;
  }
  errno = f.error;
  if (f.once) f.error = 0;
  return true;
}

}  // namespace

int openat(int dirfd, const char* name, int flags) {
  if ((flags & O_DIRECTORY) == 0) {
    std::unique_lock lock(seam);
    if (faults.fifo) wait_turn(lock);
    if (faults.fifo) {
      faults.fifo = false;
      ::unlinkat(dirfd, name, 0);
      ::mkfifoat(dirfd, name, 0644);
    }
    if (fails(faults.open, lock)) return -1;
  } else {
    std::unique_lock lock(seam);
    const std::string_view path(name);
    if (fails(faults.diropen, lock, path.substr(path.rfind('/') + 1))) return -1;
  }
  return ::openat(dirfd, name, flags);
}

void pause(const char* point) {
  static std::map<std::string, std::uint64_t> reached;
  std::unique_lock lock(seam);
  bool steered = false;
  for (const Pause& p : faults.pauses) steered = steered || p.point == point;
  if (!steered) return;
  wait_turn(lock);  // counted in the order of reading one file at a time
  const std::uint64_t count = ++reached[point];
  for (const Pause& p : faults.pauses) {
    if (p.point != point || (p.at != 0 && p.at != count)) continue;
    const char* command = std::getenv("FENSUM_PAUSE_RUN");
    if (command == nullptr) bad("pause");
    ::setenv("FENSUM_PAUSE_POINT", point, 1);
    ::setenv("FENSUM_PAUSE_COUNT", std::to_string(count).c_str(), 1);
    if (std::system(command) != 0) {
      std::fprintf(stderr, "FENSUM_PAUSE_RUN failed at %s@%llu\n", point, static_cast<unsigned long long>(count));
      std::_Exit(125);
    }
  }
}

namespace {

// Changes the file open as fd, as faults.change says, and ends the change.
void make_change(int fd) {
  Change& c = faults.change;
  c.pending = false;
  const std::string self = "/proc/thread-self/fd/" + std::to_string(fd);
  if (c.resize >= 0) {
    const int w = ::open(self.c_str(), O_WRONLY | O_CLOEXEC);
    if (w < 0 || ::ftruncate(w, static_cast<off_t>(c.resize)) != 0) bad("resize");
    ::close(w);
  } else {
    const int from = ::open(c.replace.c_str(), O_RDONLY | O_CLOEXEC);
    const int w = ::open(self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (from < 0 || w < 0) bad("replace");
    char bytes[65536];
    for (ssize_t n; (n = ::read(from, bytes, sizeof bytes)) > 0;)
      if (::write(w, bytes, static_cast<std::size_t>(n)) != n) bad("replace");
    ::close(from);
    ::close(w);
  }
  changed.notify_all();
}

// The offset of a change at offsets: its own, else the first read's.
std::uint64_t change_offset() { return faults.change.at != 0 ? faults.change.at : 32767; }

// Whether the bytes before offset of the file have all been delivered.
bool delivered_before(const AtOffsets& file, std::uint64_t offset) {
  std::uint64_t covered = 0;
  for (const auto& [start, end] : file.delivered) {
    if (start > covered) break;
    covered = std::max(covered, end);
  }
  return covered >= offset;
}

}  // namespace

ssize_t read(int fd, void* buffer, std::size_t size) {
  std::unique_lock lock(seam);
  if (faults.read.error == 0 && !faults.change.pending) {
    lock.unlock();
    return ::read(fd, buffer, size);
  }
  wait_turn(lock);
  if (faults.read.error != 0) {
    if (faults.read.after == 0) {
      errno = faults.read.error;
      if (faults.read.once) faults.read.error = 0;
      return -1;
    }
    if (size > faults.read.after) size = static_cast<std::size_t>(faults.read.after);
  }
  // A change at an offset: the read that crosses it is cut short there.
  std::uint64_t offset = 0;
  if (faults.change.pending && faults.change.at != 0) {
    offset = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_CUR));
    if (offset < faults.change.at && offset + size > faults.change.at)
      size = static_cast<std::size_t>(faults.change.at - offset);
  }
  const ssize_t n = ::read(fd, buffer, size);
  if (n <= 0) return n;
  if (faults.read.error != 0) faults.read.after -= static_cast<std::uint64_t>(n);
  if (faults.change.pending && offset + static_cast<std::uint64_t>(n) >= faults.change.at) make_change(fd);
  return n;
}

ssize_t pread(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool without_waiting) {
  std::unique_lock lock(seam);
  if (faults.read.error == 0 && !faults.change.pending && faults.uncached == UINT64_MAX) {
    lock.unlock();
    return read_at_offset(fd, buffer, size, offset, without_waiting);
  }
  wait_turn(lock);
  const FileKey key = key_of(fd);
  const bool change = faults.change.pending && (changing == FileKey{0, 0} || changing == key);
  auto [entry, first] = at_offsets.try_emplace(key);
  AtOffsets& file = entry->second;
  if (first) file.budget = faults.read.after;
  const auto would_block = [] {
    errno = EAGAIN;
    return -1;
  };
  if (without_waiting && offset >= faults.uncached) return would_block();
  if (without_waiting && offset + size > faults.uncached) size = static_cast<std::size_t>(faults.uncached - offset);
  if (faults.read.error != 0) {
    if (offset >= file.budget && (!faults.read.once || offset == file.budget)) {
      if (without_waiting && faults.read.error == EAGAIN) return would_block();
      errno = faults.read.error;
      file.failed = true;
      if (faults.read.once) file.budget = UINT64_MAX;  // the next read there goes on
      return -1;
    }
    if (offset < file.budget && offset + size > file.budget) size = static_cast<std::size_t>(file.budget - offset);
  }
  std::uint64_t at = 0;
  if (change) {
    changing = key;
    at = change_offset();
    if (offset >= at) {
      if (without_waiting) return would_block();
      changed.wait(lock, [] { return !faults.change.pending; });
    } else if (offset + size > at) {
      size = static_cast<std::size_t>(at - offset);
    }
  }
  const ssize_t n = read_at_offset(fd, buffer, size, offset, without_waiting);
  if (n < 0) return n;
  const std::uint64_t end = offset + static_cast<std::uint64_t>(n);
  file.end = std::max(file.end, end);
  if (change && faults.change.pending && offset < at) {
    // The file ends before the change's offset: there is nothing past it to change.
    if (static_cast<std::size_t>(n) < size && !without_waiting) {
      faults.change.pending = false;
      changed.notify_all();
    }
    file.delivered[offset] = std::max(file.delivered[offset], end);
    if (delivered_before(file, at)) make_change(fd);
  }
  return n;
}

int close(int fd) {
  {
    const std::lock_guard lock(seam);
    if (const auto entry = at_offsets.empty() ? at_offsets.end() : at_offsets.find(key_of(fd));
        entry != at_offsets.end()) {
      // The bytes reading one file at a time would have taken from the read fault.
      const AtOffsets& file = entry->second;
      if (file.failed) {
        faults.read.after = 0;
        if (faults.read.once) faults.read.error = 0;
      } else {
        faults.read.after -= std::min(faults.read.after, file.end);
      }
      if (changing == entry->first) changing = FileKey{0, 0};
      at_offsets.erase(entry);
    }
  }
  return ::close(fd);
}

DIR* fdopendir(int fd) {
  std::unique_lock lock(seam);
  const std::string name = faults.fdopendir.name.empty() ? std::string() : directory_name(fd);
  return fails(faults.fdopendir, lock, name) ? nullptr : ::fdopendir(fd);
}

dirent* readdir(DIR* dir) {
  std::unique_lock lock(seam);
  const std::string name = faults.readdir.name.empty() ? std::string() : directory_name(::dirfd(dir));
  return fails(faults.readdir, lock, name) ? nullptr : ::readdir(dir);
}

int closedir(DIR* dir) { return ::closedir(dir); }

int fstat(int fd, struct stat* st) {
  std::unique_lock lock(seam);
  return fails(faults.fstat, lock) ? -1 : ::fstat(fd, st);
}

int fstatat(int dirfd, const char* name, struct stat* st, int flags) {
  std::unique_lock lock(seam);
  return fails(faults.fstatat, lock) ? -1 : ::fstatat(dirfd, name, st, flags);
}

int flock(int fd, int operation) { return ::flock(fd, operation); }

int fcntl(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

char* getcwd(char* buffer, std::size_t size) { return ::getcwd(buffer, size); }

int getrlimit_nofile(struct rlimit* limit) { return ::getrlimit(RLIMIT_NOFILE, limit); }

std::unique_ptr<std::uint8_t[]> allocate(std::size_t size) {
  if (faults.alloc) return nullptr;
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

namespace {

void pass_turn(std::uint64_t place) {
  const std::lock_guard lock(seam);
  position = place;
}

void pass_ended(std::uint64_t pass) {
  const std::lock_guard lock(seam);
  if (pass < ended) return;  // a pass run again alone, after its first run ended
  ended_later.insert(pass);
  const std::uint64_t was = ended;
  while (!ended_later.empty() && *ended_later.begin() == ended) {
    ended_later.erase(ended_later.begin());
    ++ended;
  }
  if (ended != was) turn_changed.notify_all();
}

// The pools of the run keep their passes in turn and tell this host the turns.
const PassObserver TURNS{pass_turn, pass_ended, !directories_counted(faults)};
[[maybe_unused]] const bool observing = (observe_passes(&TURNS), true);

}  // namespace

}  // namespace host::sys
