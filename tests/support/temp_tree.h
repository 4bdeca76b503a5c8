// A scratch directory for a test, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

class TempTree {
 public:
  // Below $TMPDIR (or /tmp); below base instead where that is a writable directory.
  explicit TempTree(const char* base = nullptr);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return root_; }
  std::string operator/(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Creates (or replaces) a file with the given bytes; its parent directory must exist.
  void write(std::string_view relative, std::string_view bytes) const;
  // Creates a file of size bytes that are zeros (a hole, where the file system has them) but for tail
  // at its end.
  void write_sparse(std::string_view relative, std::uint64_t size, std::string_view tail) const;
  void make_directory(std::string_view relative) const;
  // Sets the last-write time (UTC seconds) of an entry, not following links.
  void set_mtime(std::string_view relative, std::time_t seconds) const;
  // Makes levels directories named component, each in the one before, below the existing directory
  // relative (empty: the tree), each made below the one before by its descriptor so that the path
  // may be longer than PATH_MAX. Gives the bottom one's descriptor (O_PATH), which the caller closes,
  // or -1; deep is its path.
  int make_deep(std::string_view relative, int levels, const std::string& component, std::string& deep) const;
  // The same with file written at the bottom, holding bytes, its last-write time stamp. Gives the
  // bottom directory's path.
  std::string make_deep(std::string_view relative, int levels, const std::string& component, const char* file,
                        std::string_view bytes, std::time_t stamp) const;

 private:
  std::string root_;
};

// Seconds since 1970 of a UTC date and time.
std::time_t utc_time(int year, int month, int day, int hour, int minute, int second);
