// The walk without threads over a made-up directory tree: the same report in name order, files
// before subdirectories, depth first, whatever windows of names its scans take; a directory that
// cannot be scanned, or is not entered, gets its line and nothing below it.
#include "walk/ordered_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct FakeTree {
  static constexpr char separator = '/';
  static constexpr std::size_t NAME_SIZE = 16;
  // Each directory's path (ending in '/') and its entries, a trailing '/' marking a subdirectory, in
  // the order a file system might keep them.
  std::map<std::string, std::vector<std::string>> directories;
  std::set<std::string> unreadable, not_entered;
  std::size_t stop_after = SIZE_MAX;  // items printed before stopped() holds
  std::vector<std::string> items;
  std::size_t scans = 0;

  template <class Each>
  bool scan(const std::string& path, Each&& each) {
    ++scans;
    const auto it = directories.find(path);
    if (it == directories.end() || unreadable.contains(path)) return false;
    for (const std::string& entry : it->second) {
      const bool directory = entry.back() == '/';
      each(directory ? std::string_view(entry).substr(0, entry.size() - 1) : std::string_view(entry), directory,
           StampFields{1, 2, entry.size()});
    }
    return true;
  }
  void file(const std::string& path, const StampFields& listed) {
    items.push_back(path + " " + std::to_string(listed.size));
  }
  void cant_read_directory(const std::string& path) { items.push_back("unreadable " + path); }
  bool enter(const std::string& path) {
    if (!not_entered.contains(path)) return true;
    items.push_back("not entered " + path);
    return false;
  }
  bool stopped() const { return items.size() >= stop_after; }
};

FakeTree sample() {
  FakeTree tree;
  tree.directories = {
      {"/r/", {"b.txt", "Zeta/", "a.txt", "alpha/", "C.txt", "locked/", "deep/", "far/"}},
      {"/r/alpha/", {"y", "x", "inner/"}},
      {"/r/alpha/inner/", {}},
      {"/r/Zeta/", {"z"}},
      {"/r/locked/", {"never"}},
      {"/r/deep/", {"d1/", "d0"}},
      {"/r/deep/d1/", {"d2/"}},
      {"/r/deep/d1/d2/", {"bottom"}},
      {"/r/far/", {"away"}},
  };
  tree.unreadable = {"/r/locked/"};
  tree.not_entered = {"/r/far/"};
  return tree;
}

TEST(OrderedWalk, SameReportWhateverTheWindows) {
  const std::vector<std::string> expected = {"/r/a.txt 5",
                                             "/r/b.txt 5",
                                             "/r/C.txt 5",
                                             "/r/alpha/x 1",
                                             "/r/alpha/y 1",
                                             "/r/deep/d0 2",
                                             "/r/deep/d1/d2/bottom 6",
                                             "not entered /r/far/",
                                             "unreadable /r/locked/",
                                             "/r/Zeta/z 1"};
  const OrderedWindows windows[] = {{1, 1}, {2, 1}, {2, 3}, {3, 2}, {SIZE_MAX, SIZE_MAX}};
  for (const OrderedWindows& w : windows) {
    FakeTree tree = sample();
    EXPECT_TRUE(walk_ordered(tree, "/r/", w));
    EXPECT_EQ(tree.items, expected) << w.files << " " << w.directories;
  }
  // Windows as large as the directories: each directory scanned once for its files and once for
  // its subdirectories.
  FakeTree tree = sample();
  walk_ordered(tree, "/r/", OrderedWindows{});
  EXPECT_EQ(tree.scans, 2 * 8u - 1);  // the locked one only once
}

TEST(OrderedWalk, TreeThatCannotBeScannedPrintsNothing) {
  FakeTree tree = sample();
  EXPECT_FALSE(walk_ordered(tree, "/nowhere/", OrderedWindows{2, 2}));
  tree.unreadable.insert("/r/");
  EXPECT_FALSE(walk_ordered(tree, "/r/", OrderedWindows{2, 2}));
  EXPECT_TRUE(tree.items.empty());
}

TEST(OrderedWalk, StopsOnceNothingCanBePrinted) {
  FakeTree tree = sample();
  tree.stop_after = 4;
  walk_ordered(tree, "/r/", OrderedWindows{2, 1});
  EXPECT_EQ(tree.items, (std::vector<std::string>{"/r/a.txt 5", "/r/b.txt 5", "/r/C.txt 5", "/r/alpha/x 1"}));
}

}  // namespace
