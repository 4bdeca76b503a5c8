#include "compare/bounded_grouping.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compare/bounded.h"
#include "compare/grouping.h"
#include "compare/spill.h"
#include "text/names.h"

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

// The directories of the present key, one level for each '/'. Keys come in the programs' name
// order, which sorts without regard to case first: the keys below a directory follow one another
// but for those below directories spelt like it without regard to case, which come among them. A
// level therefore holds every directory that is the key's without regard to case, each with its
// tally, until the keys leave them all.
template <typename Tally>
struct DirectoryPath {
  struct Directory {
    std::string spelt;            // as keys spell it, to its last '/'
    std::uint32_t parent = NONE;  // the directory one level up that holds it
    Tally tally;
  };
  struct Level {
    std::size_t end = 0;  // the length of its directories
    std::vector<Directory> directories;
    std::unordered_map<std::string, std::uint32_t> index;  // of the directories, where they are many
    std::uint32_t current = 0;                             // the present key's
  };
  std::vector<Level> levels;  // the first depth of them in use, the rest kept for their memory
  std::size_t depth = 0;
  std::string spelt, upper;  // the present key's directories, as spelt and upper-cased
};

template <typename Tally>
using Directory = typename DirectoryPath<Tally>::Directory;

constexpr std::size_t FEW = 16;

template <typename Tally>
std::uint32_t find_directory(typename DirectoryPath<Tally>::Level& level, std::string_view spelt) {
  if (level.index.empty()) {
    for (std::uint32_t k = 0; k < level.directories.size(); ++k)
      if (level.directories[k].spelt == spelt) return k;
    return NONE;
  }
  const auto it = level.index.find(std::string(spelt));
  return it == level.index.end() ? NONE : it->second;
}

// Adds the directory spelt to a level, below the present directory of the level above; open is
// told of it, and whether it is the level's first (the level's directories start).
template <typename Tally, typename Open>
std::uint32_t add_directory(DirectoryPath<Tally>& path, std::size_t at, std::string_view spelt, const Open& open) {
  auto& level = path.levels[at];
  const auto k = static_cast<std::uint32_t>(level.directories.size());
  level.directories.push_back(
      Directory<Tally>{std::string(spelt), at == 0 ? NONE : path.levels[at - 1].current, Tally{}});
  if (!level.index.empty()) {
    level.index.emplace(spelt, k);
  } else if (level.directories.size() > FEW) {
    for (std::uint32_t n = 0; n <= k; ++n) level.index.emplace(level.directories[n].spelt, n);
  }
  open(at, level.directories[k], k == 0);
  return k;
}

// Moves to the next key, in the programs' name order: close is told of each directory that it
// leaves, deepest first, with the directory that holds it; open of each it enters. An empty key
// leaves them all.
template <typename Tally, typename Open, typename Close>
void move_to(DirectoryPath<Tally>& path, std::string_view key, const Open& open, const Close& close) {
  // The common case first: a file in the directory of the key before.
  const std::size_t spelt = path.spelt.size();
  if (key.size() > spelt && key.compare(0, spelt, path.spelt) == 0 && key.find('/', spelt) == std::string_view::npos)
    return;
  const std::size_t slash = key.rfind('/');
  const std::string_view directories = slash == std::string_view::npos ? std::string_view() : key.substr(0, slash + 1);
  const std::size_t n = std::min(path.spelt.size(), directories.size());
  const std::size_t exact = static_cast<std::size_t>(
      std::mismatch(directories.begin(), directories.begin() + n, path.spelt.begin()).first - directories.begin());
  std::size_t alike = exact;
  while (alike < n && ascii_upper(directories[alike]) == path.upper[alike]) ++alike;
  std::size_t keep = path.depth;
  while (keep > 0 && path.levels[keep - 1].end > alike) --keep;
  for (std::size_t at = path.depth; at-- > keep;) {
    auto& level = path.levels[at];
    for (auto& directory : level.directories)
      close(directory, at == 0 ? nullptr : &path.levels[at - 1].directories[directory.parent]);
    level.directories.clear();
    level.index.clear();
  }
  path.depth = keep;
  // The levels kept, where the key spells them otherwise than the key before.
  for (std::size_t at = 0; at < keep; ++at) {
    auto& level = path.levels[at];
    if (level.end <= exact) continue;
    const std::string_view spelt = directories.substr(0, level.end);
    std::uint32_t found = find_directory<Tally>(level, spelt);
    if (found == NONE) found = add_directory(path, at, spelt, open);
    level.current = found;
  }
  for (std::size_t at = keep == 0 ? 0 : path.levels[keep - 1].end; at < directories.size();) {
    const std::size_t end = directories.find('/', at) + 1;
    if (path.levels.size() == path.depth) path.levels.emplace_back();
    path.levels[path.depth].end = end;
    ++path.depth;
    path.levels[path.depth - 1].current = add_directory(path, path.depth - 1, directories.substr(0, end), open);
    at = end;
  }
  path.spelt.assign(directories);
  path.upper.resize(alike);
  for (std::size_t k = alike; k < directories.size(); ++k) path.upper += ascii_upper(directories[k]);
}

template <typename Tally>
Directory<Tally>& current(DirectoryPath<Tally>& path, std::size_t at) {
  return path.levels[at].directories[path.levels[at].current];
}

// What is found of a directory, as a record of a spill: this head, the directory, then another
// directory (where a rename names one).
enum class Fact : std::uint8_t {
  unpaired_a,  // every file of A below it is unpaired: count of them, flag where B has a file below it
  unpaired_b,  // the same for B
  unread_a,    // A has an entry of its name that was not read: B's files below it are not B's alone
  unread_b,    // the same for B
  renamed_to,  // the directory of B that other's files were all renamed to, count of them
  whole_a,     // the directory and all its files, count of them, only in A
  whole_b,     // the same for B
  renamed,     // the directory renamed with all its files, count of them, to other
};

struct FactHead {
  std::uint64_t count = 0;
  std::uint32_t length = 0;  // of the directory
  Fact kind = Fact::unpaired_a;
  bool flag = false;
};
static_assert(std::is_trivially_copyable_v<FactHead>);

struct FactView {
  FactHead head;
  std::string_view directory, other;
};

FactView fact_of(std::string_view record) {
  FactView view;
  std::memcpy(&view.head, record.data(), sizeof view.head);
  record.remove_prefix(sizeof view.head);
  view.directory = record.substr(0, view.head.length);
  view.other = record.substr(view.head.length);
  return view;
}

std::string_view fact_directory(std::string_view record) {
  std::uint32_t length = 0;
  std::memcpy(&length, record.data() + offsetof(FactHead, length), sizeof length);
  return record.substr(sizeof(FactHead), length);
}

// By directory in the programs' name order, then by kind.
bool fact_before(std::string_view x, std::string_view y) {
  const FactView a = fact_of(x), b = fact_of(y);
  if (const int order = compare_names(a.directory, b.directory); order != 0) return order < 0;
  if (a.head.kind != b.head.kind) return a.head.kind < b.head.kind;
  return a.other < b.other;
}

void add_fact(Spill& spill, std::string& record, Fact kind, std::string_view directory, std::uint64_t count,
              bool flag = false, std::string_view other = {}) {
  const FactHead head{count, static_cast<std::uint32_t>(directory.size()), kind, flag};
  record.resize(sizeof head);
  std::memcpy(record.data(), &head, sizeof head);
  record.append(directory).append(other);
  spill_add(spill, record);
}

// A sorted spill of facts read with one record looked at before it is taken.
struct FactReader {
  Spill* spill = nullptr;
  std::string record;
  bool held = false, ended = false;
};

void start_reading(FactReader& reader, Spill& spill) {
  reader = FactReader{&spill, {}, false, false};
  spill_rewind(spill);
}

const FactView* peek(FactReader& reader, FactView& view) {
  if (!reader.held && !reader.ended) {
    std::string_view record;
    if (spill_next(*reader.spill, record)) {
      reader.record.assign(record);
      reader.held = true;
    } else {
      reader.ended = true;
    }
  }
  if (!reader.held) return nullptr;
  view = fact_of(reader.record);
  return &view;
}

// A directory against directories upper-cased, as the programs' name order sorts them first.
int compare_upper(std::string_view x, std::string_view upper) {
  const std::size_t n = std::min(x.size(), upper.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(ascii_upper(x[i])), b = static_cast<unsigned char>(upper[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return x.size() == upper.size() ? 0 : (x.size() < upper.size() ? -1 : 1);
}

// The facts of the directories spelt like directory without regard to case, into out: the levels
// of a walk in order start their directories in the order the facts are sorted in, so the facts
// before them are of directories the walk does not enter.
void take_level_facts(FactReader& reader, std::string_view directory, std::vector<std::string>& out) {
  std::string upper(directory);
  for (char& c : upper) c = ascii_upper(c);
  out.clear();
  FactView view;
  while (const FactView* fact = peek(reader, view)) {
    const int order = compare_upper(fact->directory, upper);
    if (order > 0) break;
    if (order == 0) out.push_back(reader.record);
    reader.held = false;
  }
}

// The pairing's tally: below a directory, each side's files and those of them left unpaired.
struct KeyTally {
  std::uint64_t files_a = 0, open_a = 0, files_b = 0, open_b = 0;
};

// The first pass over the differences: what is listed below a directory, and what the pairing
// found of it.
struct JudgedTally {
  std::uint64_t listed_a = 0, listed_b = 0;      // files only in A, in B, below it
  std::uint64_t unpaired_a = 0, unpaired_b = 0;  // where all of a side's files below it are unpaired: how many
  bool other_a = false, other_b = false;         // for A's files: B has something there; for B's: A has
  std::uint64_t renames = 0;  // renames of files from this directory, the one before their shared ending
  std::string renamed_to;
  bool apart = false;  // the renames went to several directories, or one's stamp differs too
};

// The second: what the first found, and whether the directory's difference is listed.
struct PlacedTally {
  std::uint64_t whole_a = 0, whole_b = 0, renamed = 0;  // files, where it is one difference
  std::string renamed_to;
  bool listed = false;
};

}  // namespace

struct GroupingState {
  std::size_t bound = 0;
  std::string directory;
  DirectoryPath<KeyTally> keys;
  DirectoryPath<JudgedTally> judged;
  DirectoryPath<PlacedTally> placed;
  Spill facts, targets, decisions;
  FactReader reader;
  std::vector<std::vector<std::string>> level_facts;  // of the levels of the walk that reads facts
  std::string record;
};

void GroupingStateDeleter::operator()(GroupingState* state) const { delete state; }

DirectoryGrouping start_grouping(const MemoryBound& bound, const std::string& directory) {
  DirectoryGrouping grouping(std::make_unique<GroupingState>().release());
  grouping->bound = bound.bytes / 32;
  grouping->directory = directory;
  for (Spill* spill : {&grouping->facts, &grouping->targets, &grouping->decisions}) {
    spill_start(*spill, grouping->bound, fact_before, directory);
    spill->name_of = fact_directory;
  }
  return grouping;
}

namespace {

// A directory the pairing's keys have left: where all of a side's files below it are unpaired, a
// fact; its tally goes to the directory that holds it.
void leave_key_directory(GroupingState& g, Directory<KeyTally>& directory, Directory<KeyTally>* parent) {
  const KeyTally& t = directory.tally;
  if (t.files_a > 0 && t.open_a == t.files_a)
    add_fact(g.facts, g.record, Fact::unpaired_a, directory.spelt, t.files_a, t.files_b > 0);
  if (t.files_b > 0 && t.open_b == t.files_b)
    add_fact(g.facts, g.record, Fact::unpaired_b, directory.spelt, t.files_b, t.files_a > 0);
  if (parent == nullptr) return;
  parent->tally.files_a += t.files_a;
  parent->tally.open_a += t.open_a;
  parent->tally.files_b += t.files_b;
  parent->tally.open_b += t.open_b;
}

void move_keys(GroupingState& g, std::string_view key) {
  move_to(
      g.keys, key, [](std::size_t, Directory<KeyTally>&, bool) {},
      [&g](Directory<KeyTally>& directory, Directory<KeyTally>* parent) { leave_key_directory(g, directory, parent); });
}

}  // namespace

void group_key(GroupingState& g, std::string_view key, const KeyFiles& a, const KeyFiles& b) {
  // An entry that was not read, a directory not entered among them, is something of its side
  // where the other side's directory of its name would be.
  if (a.unread) add_fact(g.facts, g.record, Fact::unread_a, std::string(key) + '/', 0);
  if (b.unread) add_fact(g.facts, g.record, Fact::unread_b, std::string(key) + '/', 0);
  move_keys(g, key);
  if (g.keys.depth == 0) return;
  KeyTally& t = current(g.keys, g.keys.depth - 1).tally;
  t.files_a += a.live;
  t.open_a += a.open;
  t.files_b += b.live;
  t.open_b += b.open;
}

void end_keys(GroupingState& g) {
  move_keys(g, {});
  start_reading(g.reader, g.facts);
}

namespace {

// Where the walk of the differences enters a directory: the facts the pairing found of it.
void enter_judged(GroupingState& g, std::size_t at, Directory<JudgedTally>& directory, bool first) {
  if (g.level_facts.size() <= at) g.level_facts.resize(at + 1);
  if (first) take_level_facts(g.reader, directory.spelt, g.level_facts[at]);
  JudgedTally& t = directory.tally;
  for (const std::string& record : g.level_facts[at]) {
    const FactView fact = fact_of(record);
    if (fact.directory != directory.spelt) continue;
    switch (fact.head.kind) {
      case Fact::unpaired_a:
        t.unpaired_a = fact.head.count;
        t.other_a = t.other_a || fact.head.flag;
        break;
      case Fact::unpaired_b:
        t.unpaired_b = fact.head.count;
        t.other_b = t.other_b || fact.head.flag;
        break;
      case Fact::unread_a: t.other_b = true; break;
      case Fact::unread_b: t.other_a = true; break;
      default: break;
    }
  }
}

// Where it leaves one: a directory all of whose files are only on one side is one difference; one
// whose files were all renamed to one directory, with their stamps, is a candidate, which B's side
// of the pairing confirms.
void leave_judged(GroupingState& g, Directory<JudgedTally>& directory, Directory<JudgedTally>* parent) {
  const JudgedTally& t = directory.tally;
  if (t.unpaired_a > 0 && t.listed_a == t.unpaired_a && !t.other_a)
    add_fact(g.decisions, g.record, Fact::whole_a, directory.spelt, t.unpaired_a);
  if (t.unpaired_b > 0 && t.listed_b == t.unpaired_b && !t.other_b)
    add_fact(g.decisions, g.record, Fact::whole_b, directory.spelt, t.unpaired_b);
  if (t.renames > 0 && !t.apart && t.unpaired_a == t.renames)
    add_fact(g.targets, g.record, Fact::renamed_to, t.renamed_to, t.renames, false, directory.spelt);
  if (parent == nullptr) return;
  parent->tally.listed_a += t.listed_a;
  parent->tally.listed_b += t.listed_b;
}

void move_judged(GroupingState& g, std::string_view key) {
  move_to(
      g.judged, key,
      [&g](std::size_t at, Directory<JudgedTally>& directory, bool first) { enter_judged(g, at, directory, first); },
      [&g](Directory<JudgedTally>& directory, Directory<JudgedTally>* parent) { leave_judged(g, directory, parent); });
}

bool listed_alone(const ListedDifference& listed) {
  const Verdict v = listed.difference.verdict;
  return (v == Verdict::only_a || v == Verdict::only_b) && !listed.outside;
}

// The level of a directory: one less than its '/'s.
std::size_t level_of(std::string_view directory) {
  return static_cast<std::size_t>(std::count(directory.begin(), directory.end(), '/')) - 1;
}

// Whether a difference counts towards a whole directory: a file on one side only, or renamed. The
// walks pass over these alone, as the directories they judge hold such differences.
bool groupable(const ListedDifference& listed) {
  return listed_alone(listed) || listed.difference.verdict == Verdict::renamed;
}

}  // namespace

void note_difference(GroupingState& g, const ListedDifference& listed) {
  if (!groupable(listed)) return;
  move_judged(g, listed.key);
  if (g.judged.depth == 0) return;
  const Difference& d = listed.difference;
  if (listed_alone(listed)) {
    JudgedTally& t = current(g.judged, g.judged.depth - 1).tally;
    ++(d.verdict == Verdict::only_a ? t.listed_a : t.listed_b);
  }
  if (d.verdict != Verdict::renamed) return;
  const auto directories = renamed_directories(listed.key, listed.key_b);
  if (!directories) return;
  JudgedTally& t = current(g.judged, level_of(directories->first)).tally;
  if (t.renames++ == 0)
    t.renamed_to.assign(directories->second);
  else if (t.renamed_to != directories->second)
    t.apart = true;
  t.apart = t.apart || d.stamp_differs;
}

void end_differences(GroupingState& g) {
  move_judged(g, {});
  g.level_facts.clear();
  // A directory renamed whole: all B's files below the directory its files went to are its own.
  FactReader targets;
  start_reading(targets, g.targets);
  start_reading(g.reader, g.facts);
  FactView target_view, fact_view;
  while (const FactView* target = peek(targets, target_view)) {
    const FactView* fact = peek(g.reader, fact_view);
    while (fact != nullptr && (compare_names(fact->directory, target->directory) < 0 ||
                               (fact->directory == target->directory && fact->head.kind < Fact::unpaired_b))) {
      g.reader.held = false;
      fact = peek(g.reader, fact_view);
    }
    if (fact != nullptr && fact->directory == target->directory && fact->head.kind == Fact::unpaired_b &&
        fact->head.count == target->head.count)
      add_fact(g.decisions, g.record, Fact::renamed, target->other, target->head.count, false, target->directory);
    targets.held = false;
  }
  g.facts = Spill{};
  g.targets = Spill{};
  start_reading(g.reader, g.decisions);
}

namespace {

void enter_placed(GroupingState& g, std::size_t at, Directory<PlacedTally>& directory, bool first) {
  if (g.level_facts.size() <= at) g.level_facts.resize(at + 1);
  if (first) take_level_facts(g.reader, directory.spelt, g.level_facts[at]);
  PlacedTally& t = directory.tally;
  for (const std::string& record : g.level_facts[at]) {
    const FactView fact = fact_of(record);
    if (fact.directory != directory.spelt) continue;
    if (fact.head.kind == Fact::whole_a) t.whole_a = fact.head.count;
    if (fact.head.kind == Fact::whole_b) t.whole_b = fact.head.count;
    if (fact.head.kind == Fact::renamed) {
      t.renamed = fact.head.count;
      t.renamed_to.assign(fact.other);
    }
  }
}

}  // namespace

std::optional<Difference> placed_difference(GroupingState& g, const ListedDifference& listed) {
  if (!groupable(listed)) return listed.difference;
  move_to(
      g.placed, listed.key,
      [&g](std::size_t at, Directory<PlacedTally>& directory, bool first) { enter_placed(g, at, directory, first); },
      [](Directory<PlacedTally>&, Directory<PlacedTally>*) {});
  Difference d = listed.difference;
  if (listed_alone(listed)) {
    const bool side_a = d.verdict == Verdict::only_a;
    // The outermost directory that is whole.
    for (std::size_t at = 0; at < g.placed.depth; ++at) {
      Directory<PlacedTally>& directory = current(g.placed, at);
      const std::uint64_t files = side_a ? directory.tally.whole_a : directory.tally.whole_b;
      if (files == 0) continue;
      if (std::exchange(directory.tally.listed, true)) return std::nullopt;
      d.verdict = side_a ? Verdict::directory_only_a : Verdict::directory_only_b;
      d.files = files;
      (side_a ? d.directory_a : d.directory_b) = static_cast<std::uint32_t>(directory.spelt.size());
      return d;
    }
  }
  if (d.verdict == Verdict::renamed) {
    const auto directories = renamed_directories(listed.key, listed.key_b);
    if (!directories) return d;
    Directory<PlacedTally>& directory = current(g.placed, level_of(directories->first));
    if (directory.tally.renamed == 0 || directory.tally.renamed_to != directories->second) return d;
    if (std::exchange(directory.tally.listed, true)) return std::nullopt;
    d.verdict = Verdict::directory_renamed;
    d.files = directory.tally.renamed;
    d.directory_a = static_cast<std::uint32_t>(directories->first.size());
    d.directory_b = static_cast<std::uint32_t>(directories->second.size());
  }
  return d;
}
