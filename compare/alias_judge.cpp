#include "compare/alias_judge.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compare/aliases.h"
#include "compare/pairing.h"
#include "compare/record_fields.h"
#include "compare/tree_order.h"

namespace {

constexpr std::uint32_t NONE = NO_ENTRY;
constexpr std::uint32_t NEVER = UINT32_MAX;

// The length of the first depth names of key ('/' between them), all of it where it has fewer.
std::size_t cut(std::string_view key, std::size_t depth) {
  std::size_t at = 0;
  for (std::size_t d = 0; d < depth; ++d) {
    const std::size_t slash = key.find('/', at);
    if (slash == std::string_view::npos) return key.size();
    if (d + 1 == depth) return slash;
    at = slash + 1;
  }
  return 0;
}

// How many names a key has: '/' between them.
std::size_t names_in(std::string_view key) {
  return static_cast<std::size_t>(std::count(key.begin(), key.end(), '/')) + 1;
}

// Directories are kept as the start of the keys below them: their key and a '/', the root as "".
bool below(std::string_view key, std::string_view directory) { return key.starts_with(directory); }

std::string directory_of(std::string_view above, std::string_view name) {
  return std::string(above).append(name).append("/");
}

// A file of the long side as a record: its key's length, its place, its key, the owner's record;
// kept in the order of a tree.
std::string long_record(std::string_view key, std::uint32_t index, std::string_view owner) {
  std::string out;
  append_u32(out, static_cast<std::uint32_t>(key.size()));
  append_u32(out, index);
  return out.append(key).append(owner);
}
struct LongView {
  std::string_view key, owner;
  std::uint32_t index = 0;
};
LongView long_of(std::string_view record) {
  const std::uint32_t length = read_u32(record, 0);
  return LongView{record.substr(8, length), record.substr(8 + length), read_u32(record, 4)};
}
bool long_before(std::string_view x, std::string_view y) {
  const LongView a = long_of(x), b = long_of(y);
  if (const int order = compare_tree_order(a.key, b.key); order != 0) return order < 0;
  return a.index < b.index;
}

// A file of the alias side at one level: the long directory that its directory's parents resolved
// to (its key and spelling), its directories above that level as the tree spells them (each ending
// in '/'), its key, its place and the owner's record; kept by long directory, then in the order of
// a tree.
struct AliasView {
  std::string_view directory, spelt, chain, key, owner;
  std::uint32_t index = 0;
};
std::string alias_record(const AliasView& v) {
  std::string out;
  append_u32(out, static_cast<std::uint32_t>(v.directory.size()));
  append_u32(out, static_cast<std::uint32_t>(v.chain.size()));
  append_u32(out, static_cast<std::uint32_t>(v.key.size()));
  append_u32(out, v.index);
  return out.append(v.directory).append(v.spelt).append(v.chain).append(v.key).append(v.owner);
}
AliasView alias_of(std::string_view record) {
  const std::size_t directory = read_u32(record, 0), chain = read_u32(record, 4), key = read_u32(record, 8);
  AliasView v;
  v.index = read_u32(record, 12);
  record.remove_prefix(16);
  v.directory = record.substr(0, directory);
  v.spelt = record.substr(directory, directory);
  v.chain = record.substr(2 * directory, chain);
  v.key = record.substr(2 * directory + chain, key);
  v.owner = record.substr(2 * directory + chain + key);
  return v;
}
bool alias_before(std::string_view x, std::string_view y) {
  const AliasView a = alias_of(x), b = alias_of(y);
  if (const int order = compare_tree_order(a.directory, b.directory); order != 0) return order < 0;
  if (const int order = compare_tree_order(a.key, b.key); order != 0) return order < 0;
  return a.index < b.index;
}

// A name of a tree one or two levels below a long directory: the files it is, and the first of
// the files at or below it, whose spelling the tree keeps.
struct Node {
  std::string key;  // the whole key up to it
  std::string name, spelt;
  std::string chain;  // for the alias side: its directories as the tree spells them, each with its '/'
  std::uint32_t first = NEVER;
  std::uint32_t below = NEVER;  // the first of the files below it
  std::vector<std::string> files;
  std::vector<Node> samples;  // for a directory of the alias side: its first few single files read
  std::vector<Node> kept;     // for a directory of the long side: the names that a sample may meet
  std::uint32_t resolved = NONE;
};

// The names of one level, held where they were put as more come.
using Names = std::deque<Node>;

void take(Node& node, std::string_view spelt, std::uint32_t index, bool deeper) {
  if (index < node.first) {
    node.first = index;
    node.spelt.assign(spelt);
  }
  if (deeper) node.below = std::min(node.below, index);
}

// How many files below an alias directory tell it apart from the long directories it could be.
constexpr std::size_t SAMPLES = 16;

struct Direction {
  const AliasJudge& judge;
  int alias_side = 0;
  const std::function<void(std::string_view, std::string_view)>& paired;
  const std::function<void(std::string_view)>& unpaired;
};

std::string_view spelling_of(const GroupFile& file) { return file.path.substr(file.entry.root); }

std::string key_of(const AliasJudge& judge, const GroupFile& file) {
  return judge.fold_keys ? folded(spelling_of(file)) : std::string(spelling_of(file));
}

std::string contents_of(const GroupFile& file) {
  std::string out;
  append_u32(out, file.entry.crc32);
  append_u32(out, file.entry.crc16);
  append_u32(out, static_cast<std::uint32_t>(file.entry.size));
  append_u32(out, static_cast<std::uint32_t>(file.entry.size >> 32));
  return out;
}

// The lines of a report of the names right below one long directory, as the pairing by alias takes
// them, each path below the root as the tree spells it: a file of a name right below the directory,
// the stand-in that makes such a name a directory, or a file further below.
enum class Role : std::uint8_t { file, stand_in, below };
struct Skeleton {
  struct Line {
    std::uint32_t index;
    std::size_t path;  // in text
    std::uint32_t path_length;
    std::string_view owner;  // empty for a stand-in
    std::uint32_t node;      // the name right below the directory that it is or lies below
    Role role;
  };
  std::vector<Line> lines;
  std::string text;  // the paths, each of the pieces given
};

void add_line(Skeleton& skeleton, std::uint32_t index, std::initializer_list<std::string_view> path,
              std::string_view owner, std::uint32_t node, Role role) {
  const std::size_t at = skeleton.text.size();
  for (const std::string_view piece : path) skeleton.text.append(piece);
  skeleton.lines.push_back(
      Skeleton::Line{index, at, static_cast<std::uint32_t>(skeleton.text.size() - at), owner, node, role});
}

// A stand-in below a name: a file that cannot be opened, so that the name is a directory first seen
// where its first file below it was. No name of a report's line holds a line end.
constexpr std::string_view STAND_IN = "\n";

Report skeleton_report(Skeleton& skeleton, const Report& side, const AliasJudge& judge) {
  std::stable_sort(skeleton.lines.begin(), skeleton.lines.end(),
                   [](const Skeleton::Line& x, const Skeleton::Line& y) { return x.index < y.index; });
  Report report;
  report.fensumd = side.fensumd;
  report.case_insensitive = side.case_insensitive;
  report.tree = side.tree;
  report.checker = side.checker;
  report.runs.emplace_back();
  report.entries.reserve(skeleton.lines.size());
  report.text.reserve(skeleton.text.size());
  for (const Skeleton::Line& line : skeleton.lines) {
    Entry entry;
    if (!line.owner.empty()) {
      entry = judge.file_of(line.owner).entry;
    } else {
      entry.outcome = Outcome::cant_open;
    }
    entry.run = 0;
    entry.root = 0;
    entry.path = keep_text(report, std::string_view(skeleton.text).substr(line.path, line.path_length));
    entry.path_length = line.path_length;
    entry.message = entry.path;
    entry.message_length = 0;
    report.entries.push_back(entry);
  }
  std::string().swap(skeleton.text);
  return report;
}

struct Cursor {
  Spill& spill;
  std::string_view record;
  bool more = false;
};
void advance(Cursor& cursor) { cursor.more = spill_next(cursor.spill, cursor.record); }

// The alias side's names right below the long directory of the records at the head of aliases; the
// records of files further below go to deeper, in the same order.
Names take_family(const Direction& direction, Cursor& aliases, std::size_t depth, Spill& deeper) {
  const AliasJudge& judge = direction.judge;
  Names family;
  const std::string directory(alias_of(aliases.record).directory);
  for (; aliases.more && alias_of(aliases.record).directory == directory; advance(aliases)) {
    const AliasView v = alias_of(aliases.record);
    const std::string_view spelt = spelling_of(judge.file_of(v.owner));
    const std::size_t start = v.chain.size();
    const std::size_t end = cut(v.key, depth + 1);
    if (family.empty() || family.back().key != v.key.substr(0, end)) {
      Node node;
      node.key.assign(v.key.substr(0, end));
      node.name.assign(v.key.substr(start, end - start));
      node.chain.assign(v.chain);
      family.push_back(std::move(node));
    }
    Node& node = family.back();
    const bool exact = end == v.key.size();
    take(node, spelt.substr(start, end - start), v.index, !exact);
    if (exact)
      node.files.emplace_back(v.owner);
    else
      spill_add(deeper, aliases.record);
  }
  return family;
}

// Below each directory of the family, its first few single files that were read, by first sight:
// what tells it apart from the long directories it could be.
void take_samples(const Direction& direction, Spill& deeper, std::size_t depth, Names& family) {
  const AliasJudge& judge = direction.judge;
  spill_rewind(deeper);
  std::size_t n = 0;
  Node child;
  const auto end_child = [&] {
    if (child.first == NEVER) return;
    std::vector<Node>& samples = family[n].samples;
    if (child.files.size() == 1 && judge.file_of(child.files[0]).entry.outcome == Outcome::read) {
      samples.push_back(std::move(child));
      std::sort(samples.begin(), samples.end(), [](const Node& x, const Node& y) { return x.first < y.first; });
      if (samples.size() > SAMPLES) samples.pop_back();
    }
    child = Node{};
  };
  std::string_view record;
  while (spill_next(deeper, record)) {
    const AliasView v = alias_of(record);
    const std::size_t end = cut(v.key, depth + 1);
    if (family[n].key != v.key.substr(0, end)) {
      end_child();
      while (family[n].key != v.key.substr(0, end)) ++n;
    }
    const std::size_t child_end = cut(v.key, depth + 2);
    const std::string_view name = v.key.substr(end + 1, child_end - end - 1);
    if (child.first != NEVER && child.name != name) end_child();
    child.name.assign(name);
    const std::string_view spelt = spelling_of(judge.file_of(v.owner));
    take(child, spelt.substr(end + 1, child_end - end - 1), v.index, child_end != v.key.size());
    if (child_end == v.key.size()) child.files.emplace_back(v.owner);
  }
  end_child();
}

// A name two levels below the long directory, as a record: the name right below that it lies in,
// its first sight, the first of the files below it, its name and spelling, then its files.
std::string grandchild_record(std::uint32_t parent, const Node& node) {
  std::string out;
  for (const std::uint32_t value : {parent, node.first, node.below, static_cast<std::uint32_t>(node.name.size()),
                                    static_cast<std::uint32_t>(node.files.size())})
    append_u32(out, value);
  out.append(node.name).append(node.spelt);
  for (const std::string& file : node.files) {
    append_u32(out, static_cast<std::uint32_t>(file.size()));
    out.append(file);
  }
  return out;
}

std::pair<std::uint32_t, Node> grandchild_of(std::string_view record) {
  Node node;
  const std::uint32_t parent = read_u32(record, 0), name = read_u32(record, 12), files = read_u32(record, 16);
  node.first = read_u32(record, 4);
  node.below = read_u32(record, 8);
  record.remove_prefix(20);
  node.name.assign(record.substr(0, name));
  node.spelt.assign(record.substr(name, name));
  record.remove_prefix(2 * std::size_t{name});
  for (std::uint32_t k = 0; k < files; ++k) {
    const std::uint32_t length = read_u32(record, 0);
    node.files.emplace_back(record.substr(4, length));
    record.remove_prefix(4 + std::size_t{length});
  }
  return {parent, std::move(node)};
}

// The long side's names right below directory; the names two levels below go to grand, one record
// each.
Names take_names(const Direction& direction, Cursor& longs, std::string_view directory, std::size_t depth,
                 Spill& grand) {
  const AliasJudge& judge = direction.judge;
  Names children;
  Node grandchild;
  const auto end_grandchild = [&] {
    if (grandchild.first == NEVER) return;
    spill_add(grand, grandchild_record(static_cast<std::uint32_t>(children.size() - 1), grandchild));
    grandchild = Node{};
  };
  const std::size_t start = directory.size();
  for (; longs.more && below(long_of(longs.record).key, directory); advance(longs)) {
    const LongView v = long_of(longs.record);
    const std::string_view spelt = spelling_of(judge.file_of(v.owner));
    const std::size_t end = cut(v.key, depth + 1);
    const std::string_view name = v.key.substr(start, end - start);
    if (children.empty() || children.back().name != name) {
      end_grandchild();
      Node node;
      node.name.assign(name);
      children.push_back(std::move(node));
    }
    Node& node = children.back();
    const bool exact = end == v.key.size();
    take(node, spelt.substr(start, end - start), v.index, !exact);
    if (exact) {
      node.files.emplace_back(v.owner);
      continue;
    }
    const std::size_t child_end = cut(v.key, depth + 2);
    const std::string_view below_name = v.key.substr(end + 1, child_end - end - 1);
    if (grandchild.first != NEVER && grandchild.name != below_name) end_grandchild();
    grandchild.name.assign(below_name);
    take(grandchild, spelt.substr(end + 1, child_end - end - 1), v.index, child_end != v.key.size());
    if (child_end == v.key.size()) grandchild.files.emplace_back(v.owner);
  }
  end_grandchild();
  return children;
}

// Below each long name, the names that a sample of the family may meet: by name, or by size and CRCs.
void keep_grandchildren(const Direction& direction, Spill& grand, const Names& family, Names& children) {
  const AliasJudge& judge = direction.judge;
  std::unordered_set<std::string> names, contents;
  for (const Node& node : family)
    for (const Node& sample : node.samples) {
      names.insert(sample.name);
      contents.insert(contents_of(judge.file_of(sample.files[0])));
    }
  spill_rewind(grand);
  std::string_view record;
  while (spill_next(grand, record)) {
    auto [parent, node] = grandchild_of(record);
    bool keep = names.count(node.name) != 0;
    for (const std::string& file : node.files) keep = keep || contents.count(contents_of(judge.file_of(file))) != 0;
    if (keep) children[parent].kept.push_back(std::move(node));
  }
}

// The names right below one long directory on both sides, as reports for the pairing by alias.
struct Skeletons {
  Skeleton aliases, longs;
};

Skeletons skeletons(const AliasJudge& judge, const Names& family, const Names& children, std::string_view spelt) {
  Skeletons out;
  for (std::uint32_t n = 0; n < family.size(); ++n) {
    const Node& node = family[n];
    const std::string& base = node.chain;
    for (const std::string& owner : node.files) {
      const GroupFile file = judge.file_of(owner);
      add_line(out.aliases, file.index, {base, spelling_of(file).substr(base.size())}, owner, n, Role::file);
    }
    if (node.below == NEVER) continue;
    add_line(out.aliases, node.below, {base, node.spelt, "/", STAND_IN}, {}, n, Role::stand_in);
    for (const Node& sample : node.samples)
      add_line(out.aliases, judge.file_of(sample.files[0]).index, {base, node.spelt, "/", sample.spelt},
               sample.files[0], n, Role::below);
  }
  const std::string base(spelt);
  for (std::uint32_t c = 0; c < children.size(); ++c) {
    const Node& node = children[c];
    for (const std::string& owner : node.files) {
      const GroupFile file = judge.file_of(owner);
      add_line(out.longs, file.index, {base, spelling_of(file).substr(base.size())}, owner, c, Role::file);
    }
    if (node.below == NEVER) continue;
    add_line(out.longs, node.below, {base, node.spelt, "/", STAND_IN}, {}, c, Role::stand_in);
    const std::string above = base + node.spelt + "/";
    for (const Node& kept : node.kept) {
      for (const std::string& owner : kept.files) {
        const GroupFile file = judge.file_of(owner);
        add_line(out.longs, file.index, {above, spelling_of(file).substr(above.size())}, owner, c, Role::below);
      }
      if (kept.below != NEVER) add_line(out.longs, kept.below, {above, kept.spelt, "/", STAND_IN}, {}, c, Role::below);
    }
  }
  return out;
}

AliasPairs pair_skeletons(const Direction& direction, Skeletons& lines) {
  const AliasJudge& judge = direction.judge;
  const Report alias_report = skeleton_report(lines.aliases, *judge.reports[direction.alias_side], judge);
  const Report long_report = skeleton_report(lines.longs, *judge.reports[1 - direction.alias_side], judge);
  return alias_pairs(alias_report, long_report, judge.fold_keys);
}

// Pairs the names right below one long directory, resolving the alias side's directories among
// them: what lies below each directory that resolved goes to next, with the long directory it is.
// Directories are told apart by their files only where some could be several long ones.
void judge_directory(const Direction& direction, Cursor& aliases, Cursor& longs, std::size_t depth, Spill& next) {
  const AliasJudge& judge = direction.judge;
  const AliasView head = alias_of(aliases.record);
  const std::string directory(head.directory), spelt(head.spelt);
  Spill deeper, grand;
  spill_start(deeper, judge.bound, nullptr, judge.directory);
  spill_start(grand, judge.bound, nullptr, judge.directory);
  Names family = take_family(direction, aliases, depth, deeper);
  // The long files before the directory's are of no directory that an alias resolved to.
  for (; longs.more && !below(long_of(longs.record).key, directory) &&
         compare_tree_order(long_of(longs.record).key, directory) <= 0;
       advance(longs)) {
    const LongView v = long_of(longs.record);
    if (names_in(v.key) == depth + 1) direction.unpaired(v.owner);
  }
  Names children = take_names(direction, longs, directory, depth, grand);
  Skeletons lines = skeletons(judge, family, children, spelt);
  AliasPairs found = pair_skeletons(direction, lines);
  if (found.told_apart) {
    take_samples(direction, deeper, depth, family);
    keep_grandchildren(direction, grand, family, children);
    lines = skeletons(judge, family, children, spelt);
    found = pair_skeletons(direction, lines);
  }
  grand = Spill{};

  // Each long directory's node in the pairing's tree, from its stand-in.
  std::unordered_map<std::uint32_t, std::uint32_t> child_of_node;
  for (std::uint32_t j = 0; j < lines.longs.lines.size(); ++j) {
    const Skeleton::Line& line = lines.longs.lines[j];
    if (line.role == Role::stand_in && !found.long_directory.empty() && found.long_directory[j] != NONE)
      child_of_node[found.long_directory[j]] = line.node;
  }
  std::vector<bool> alias_paired(lines.aliases.lines.size(), false), long_paired(lines.longs.lines.size(), false);
  for (const auto& [i, j] : found.pairs) {
    const Skeleton::Line &x = lines.aliases.lines[i], &y = lines.longs.lines[j];
    if (x.role != Role::file || y.role != Role::file) continue;
    alias_paired[i] = long_paired[j] = true;
    if (direction.alias_side == 0)
      direction.paired(x.owner, y.owner);
    else
      direction.paired(y.owner, x.owner);
  }
  for (std::uint32_t i = 0; i < lines.aliases.lines.size(); ++i) {
    const Skeleton::Line& line = lines.aliases.lines[i];
    if (line.role == Role::file && !alias_paired[i]) direction.unpaired(line.owner);
    if (line.role == Role::stand_in && !found.alias_directory.empty() && found.alias_directory[i] != NONE) {
      const auto it = child_of_node.find(found.alias_directory[i]);
      if (it != child_of_node.end()) family[line.node].resolved = it->second;
    }
  }
  for (std::uint32_t j = 0; j < lines.longs.lines.size(); ++j)
    if (lines.longs.lines[j].role == Role::file && !long_paired[j]) direction.unpaired(lines.longs.lines[j].owner);

  // What lies below: on to the next level where its directory resolved, else unpaired.
  spill_rewind(deeper);
  std::string_view record;
  std::size_t n = 0;
  while (spill_next(deeper, record)) {
    const AliasView v = alias_of(record);
    const std::string_view key = v.key.substr(0, cut(v.key, depth + 1));
    while (family[n].key != key) ++n;
    const Node& node = family[n];
    if (node.resolved == NONE) {
      direction.unpaired(v.owner);
      continue;
    }
    const Node& child = children[node.resolved];
    const std::string to = directory_of(directory, child.name), to_spelt = directory_of(spelt, child.spelt);
    const std::string chain = directory_of(node.chain, node.spelt);
    AliasView moved = v;
    moved.directory = to;
    moved.spelt = to_spelt;
    moved.chain = chain;
    spill_add(next, alias_record(moved));
  }
}

// One way round: the aliases of one side against the long names of the other.
void pair_direction(const Direction& direction, Spill& open) {
  const AliasJudge& judge = direction.judge;
  Spill longs, level;
  spill_start(longs, judge.bound, long_before, judge.directory);
  spill_start(level, judge.bound, alias_before, judge.directory);
  spill_rewind(open, true);
  std::string_view record;
  while (spill_next(open, record)) {
    const GroupFile file = judge.file_of(record);
    if (file.entry.outcome == Outcome::outside) {
      direction.unpaired(record);
    } else if (file.side != direction.alias_side) {
      spill_add(longs, long_record(key_of(judge, file), file.index, record));
    } else if (has_alias_component(spelling_of(file))) {
      const std::string key = key_of(judge, file);
      spill_add(level, alias_record(AliasView{{}, {}, {}, key, record, file.index}));
    } else {
      direction.unpaired(record);
    }
  }
  open = Spill{};
  for (std::size_t depth = 0;; ++depth) {
    spill_rewind(level);
    spill_rewind(longs);
    Cursor aliases{level, {}, false}, long_cursor{longs, {}, false};
    advance(aliases);
    advance(long_cursor);
    if (!aliases.more) {
      // No directory resolved this deep: the long files not yet met pair with nothing.
      for (; long_cursor.more; advance(long_cursor)) {
        const LongView v = long_of(long_cursor.record);
        if (names_in(v.key) > depth) direction.unpaired(v.owner);
      }
      return;
    }
    Spill next;
    spill_start(next, judge.bound, alias_before, judge.directory);
    while (aliases.more) judge_directory(direction, aliases, long_cursor, depth, next);
    for (; long_cursor.more; advance(long_cursor)) {
      const LongView v = long_of(long_cursor.record);
      if (names_in(v.key) == depth + 1) direction.unpaired(v.owner);
    }
    level = std::move(next);
  }
}

}  // namespace

void pair_open_by_alias(Spill& open, const AliasJudge& judge,
                        const std::function<void(std::string_view a, std::string_view b)>& paired,
                        const std::function<void(std::string_view)>& unpaired) {
  if (!judge.reports[0]->case_insensitive) {
    if (judge.reports[1]->case_insensitive) pair_direction(Direction{judge, 1, paired, unpaired}, open);
    return;
  }
  if (!judge.reports[1]->case_insensitive) {
    pair_direction(Direction{judge, 0, paired, unpaired}, open);
    return;
  }
  // Both ways: B's aliases among what A's left.
  Spill left;
  spill_start(left, judge.bound, nullptr, judge.directory);
  const std::function<void(std::string_view)> keep = [&left](std::string_view record) { spill_add(left, record); };
  pair_direction(Direction{judge, 0, paired, keep}, open);
  pair_direction(Direction{judge, 1, paired, unpaired}, left);
}
