// Random trees for the property tests of the comparison: names alike but for case, a control
// character or a literal '?', files in two top directories at least (the root holds none), and one
// damage done to a copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace random_trees {

struct File {
  std::string directory;  // below the tree's root, '/' between names, never empty
  std::string name;
  std::string data;
};

struct Tree {
  std::vector<std::string> tops;         // the directories in the root (the root holds no files)
  std::vector<std::string> directories;  // every directory below the root, tops first
  std::vector<File> files;
};

// Names alike but for case, a control character or a literal '?'.
inline const char* const DIRECTORY_NAMES[] = {"2024", "2025", "Foo", "foo", "d\x01", "d\x02", "d?", "sub"};
inline const char* const FILE_NAMES[] = {"img.jpg", "Img.jpg", "IMG.JPG",   "a\x01", "a\x02",
                                         "a?",      "f\tx",    "index.txt", "b"};

template <class T, std::size_t N>
inline const T& pick(std::mt19937& rng, const T (&from)[N]) {
  return from[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}
inline std::size_t below(std::mt19937& rng, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

inline bool has_file(const Tree& tree, const std::string& directory, const std::string& name) {
  return std::any_of(tree.files.begin(), tree.files.end(),
                     [&](const File& f) { return f.directory == directory && f.name == name; });
}

// Each file's data is its own: a swap always changes two files.
inline std::string new_data(std::mt19937& rng, std::size_t& serial) {
  return "data " + std::to_string(serial++) + std::string(below(rng, 5), 'x');
}

inline Tree random_tree(std::mt19937& rng, std::size_t& serial) {
  Tree tree;
  const std::size_t tops = 2 + below(rng, 2);
  while (tree.tops.size() < tops) {
    const std::string name = pick(rng, DIRECTORY_NAMES);
    if (std::find(tree.tops.begin(), tree.tops.end(), name) == tree.tops.end()) tree.tops.push_back(name);
  }
  tree.directories = tree.tops;
  for (std::size_t k = 0, subs = below(rng, 4); k < subs; ++k) {
    const std::string directory =
        tree.directories[below(rng, tree.directories.size())] + "/" + pick(rng, DIRECTORY_NAMES);
    if (std::count(directory.begin(), directory.end(), '/') < 3 &&
        std::find(tree.directories.begin(), tree.directories.end(), directory) == tree.directories.end())
      tree.directories.push_back(directory);
  }
  // Files in two tops at least, so that every form's runs share the tree's root.
  for (std::size_t k = 0, files = 3 + below(rng, 8); k < files || k < 2; ++k) {
    const std::string& directory = k < 2 ? tree.tops[k] : tree.directories[below(rng, tree.directories.size())];
    const std::string name = pick(rng, FILE_NAMES);
    if (!has_file(tree, directory, name)) tree.files.push_back(File{directory, name, new_data(rng, serial)});
  }
  return tree;
}

enum class Damage { none, corrupted, lost, added, swapped };
inline const char* const DAMAGE_NAMES[] = {"none", "corrupted", "lost", "added", "swapped"};

// The copy with one damage done to it, or none; false where that damage cannot be done.
inline bool damage(std::mt19937& rng, Tree& copy, Damage what, std::size_t& serial) {
  std::vector<File>& files = copy.files;
  switch (what) {
    case Damage::none: return true;
    case Damage::corrupted: files[below(rng, files.size())].data += "!"; return true;
    case Damage::lost: files.erase(files.begin() + static_cast<std::ptrdiff_t>(below(rng, files.size()))); return true;
    case Damage::added: {
      const std::string directory = copy.directories[below(rng, copy.directories.size())];
      const std::string name = pick(rng, FILE_NAMES);
      if (has_file(copy, directory, name)) return false;
      files.push_back(File{directory, name, new_data(rng, serial)});
      return true;
    }
    case Damage::swapped: {
      if (files.size() < 2) return false;
      const std::size_t i = below(rng, files.size()), j = (i + 1 + below(rng, files.size() - 1)) % files.size();
      std::swap(files[i].data, files[j].data);
      return true;
    }
  }
  return false;
}

// A count from the environment, or otherwise.
inline std::uint64_t from_environment(const char* name, std::uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

}  // namespace random_trees
