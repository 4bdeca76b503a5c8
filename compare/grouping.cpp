#include "compare/grouping.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "compare/seeded_hash.h"

namespace {

// The directories a key lies in, outermost first, each with its last '/'.
template <typename Visit>
void for_each_directory(std::string_view key, Visit&& visit) {
  for (std::size_t slash = key.find('/'); slash != std::string_view::npos; slash = key.find('/', slash + 1))
    if (!visit(key.substr(0, slash + 1))) return;
}

struct Tally {
  std::uint64_t listed = 0;  // the differences that name a file below it
  std::uint64_t files = 0;   // the side's files below it
  bool other_side = false;   // the other side has a file below it
};
using Tallies = std::unordered_map<std::string_view, Tally, SeededHash>;

// A first test of whether a directory is in a table: a bit for each of its directories under a plain
// hash (FNV-1a, taken along a path as it goes), so that most entries of a large report pass with no
// lookup. A crafted report can only make the test pass, never a lookup slower.
class Sieve {
 public:
  static constexpr std::uint32_t START = 2166136261u;
  static std::uint32_t step(std::uint32_t hash, char c) { return (hash ^ static_cast<unsigned char>(c)) * 16777619u; }
  explicit Sieve(const Tallies& tallies) : bits_(BITS / 64) {
    for (const auto& [directory, tally] : tallies) {
      std::uint32_t hash = START;
      for (char c : directory) hash = step(hash, c);
      bits_[hash % BITS / 64] |= std::uint64_t{1} << (hash % 64);
    }
  }
  bool may_hold(std::uint32_t hash) const { return (bits_[hash % BITS / 64] >> (hash % 64) & 1) != 0; }

 private:
  static constexpr std::uint32_t BITS = 1 << 16;
  std::vector<std::uint64_t> bits_;
};

// Counts the side's standing files below each directory of the table; or, for the other side, marks
// the directories it has files in, or that it could not read (which stand for themselves). Where the
// table holds every directory above each of its own (closed), a key's first directory missing from
// it ends the key's search.
void count_files(const KeyedSide& side, Tallies& tallies, bool other_side, bool closed) {
  const Sieve sieve(tallies);
  std::string directory_itself;
  for (std::size_t i = 0; i < side.keys.size(); ++i) {
    if (!(*side.live)[i]) continue;
    const std::string_view key = side.keys[i];
    if (other_side && side.report->entries[i].outcome != Outcome::read) {
      directory_itself.assign(key).push_back('/');
      const auto it = tallies.find(directory_itself);
      if (it != tallies.end()) it->second.other_side = true;
    }
    std::uint32_t hash = Sieve::START;
    for (std::size_t k = 0; k < key.size(); ++k) {
      hash = Sieve::step(hash, key[k]);
      if (key[k] != '/') continue;
      const auto it = sieve.may_hold(hash) ? tallies.find(key.substr(0, k + 1)) : tallies.end();
      if (it == tallies.end()) {
        if (closed) break;
        continue;
      }
      if (other_side)
        it->second.other_side = true;
      else
        ++it->second.files;
    }
  }
}

// The outermost directory of key that its side's differences cover whole.
std::optional<std::string_view> whole_directory(std::string_view key, const Tallies& tallies) {
  std::optional<std::string_view> found;
  for_each_directory(key, [&](std::string_view directory) {
    const Tally& t = tallies.at(directory);
    if (t.listed == t.files && !t.other_side) found = directory;
    return !found;
  });
  return found;
}

struct PairHash {
  std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
    return SeededHash{}(p.first) ^ (SeededHash{}(p.second) * 31);
  }
};

}  // namespace

std::optional<std::pair<std::string_view, std::string_view>> renamed_directories(std::string_view a,
                                                                                 std::string_view b) {
  std::size_t same = 0;  // the length of the shared ending, whole components, '/' included
  while (same < a.size() && same < b.size() && a[a.size() - 1 - same] == b[b.size() - 1 - same]) ++same;
  while (same > 0 && a[a.size() - same] != '/') --same;
  if (same == 0 || same == a.size() || same == b.size()) return std::nullopt;
  return std::pair{a.substr(0, a.size() - same + 1), b.substr(0, b.size() - same + 1)};
}

std::vector<Difference> grouped_differences(const std::vector<std::pair<std::string_view, Difference>>& found,
                                            const KeyedSide& a, const KeyedSide& b) {
  const auto outside = [](const KeyedSide& side, std::uint32_t i) {
    return side.report->entries[i].outcome == Outcome::outside;
  };
  // Directories one side alone has: every directory of a file listed as only on that side.
  Tallies only_a, only_b;
  for (const auto& [key, d] : found) {
    if (d.verdict == Verdict::only_a && !outside(a, d.a))
      for_each_directory(a.keys[d.a], [&](std::string_view dir) { return ++only_a[dir].listed, true; });
    if (d.verdict == Verdict::only_b && !outside(b, d.b))
      for_each_directory(b.keys[d.b], [&](std::string_view dir) { return ++only_b[dir].listed, true; });
  }
  if (!only_a.empty()) {
    count_files(a, only_a, false, true);
    count_files(b, only_a, true, true);
  }
  if (!only_b.empty()) {
    count_files(b, only_b, false, true);
    count_files(a, only_b, true, true);
  }
  // Directories renamed: the renames whose files keep their paths below them, with no stamp that
  // differs, and the files of both directories.
  std::unordered_map<std::pair<std::string_view, std::string_view>, std::uint64_t, PairHash> renames;
  Tallies renamed_a, renamed_b;
  for (const auto& [key, d] : found) {
    if (d.verdict != Verdict::renamed) continue;
    const auto dirs = renamed_directories(a.keys[d.a], b.keys[d.b]);
    if (!dirs) continue;
    ++renames[*dirs];
    renamed_a.try_emplace(dirs->first);
    renamed_b.try_emplace(dirs->second);
    if (d.stamp_differs) renamed_a[dirs->first].other_side = true;  // kept file by file
  }
  if (!renames.empty()) {
    count_files(a, renamed_a, false, false);
    count_files(b, renamed_b, false, false);
  }

  std::vector<Difference> out;
  out.reserve(found.size());
  std::unordered_map<std::string_view, bool, SeededHash> emitted_a, emitted_b;
  for (const auto& [key, d] : found) {
    if ((d.verdict == Verdict::only_a && !outside(a, d.a)) || (d.verdict == Verdict::only_b && !outside(b, d.b))) {
      const bool side_a = d.verdict == Verdict::only_a;
      const std::uint32_t i = side_a ? d.a : d.b;
      const auto directory = whole_directory((side_a ? a : b).keys[i], side_a ? only_a : only_b);
      if (directory) {
        if (std::exchange((side_a ? emitted_a : emitted_b)[*directory], true)) continue;
        Difference whole = d;
        whole.verdict = side_a ? Verdict::directory_only_a : Verdict::directory_only_b;
        whole.files = (side_a ? only_a : only_b).at(*directory).files;
        (side_a ? whole.directory_a : whole.directory_b) = static_cast<std::uint32_t>(directory->size());
        out.push_back(whole);
        continue;
      }
    }
    if (d.verdict == Verdict::renamed) {
      const auto dirs = renamed_directories(a.keys[d.a], b.keys[d.b]);
      if (dirs) {
        const std::uint64_t count = renames.at(*dirs);
        const Tally &ta = renamed_a.at(dirs->first), &tb = renamed_b.at(dirs->second);
        if (!ta.other_side && ta.files == count && tb.files == count) {
          if (std::exchange(emitted_a[dirs->first], true)) continue;
          Difference whole = d;
          whole.verdict = Verdict::directory_renamed;
          whole.files = count;
          whole.directory_a = static_cast<std::uint32_t>(dirs->first.size());
          whole.directory_b = static_cast<std::uint32_t>(dirs->second.size());
          out.push_back(whole);
          continue;
        }
      }
    }
    out.push_back(d);
  }
  return out;
}
