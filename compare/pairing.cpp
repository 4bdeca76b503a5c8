#include "compare/pairing.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <unordered_map>

#include "compare/aliases.h"
#include "compare/grouping.h"
#include "compare/key_table.h"
#include "compare/seeded_hash.h"
#include "compare/two_at_once.h"
#include "text/names.h"

namespace {

constexpr std::uint32_t NONE = NO_ENTRY;

// Length of the directory part of a normalised path: up to its last '/', or its drive "X:".
std::size_t directory_length(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) return slash + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

bool equal_prefix(std::string_view a, std::string_view b, bool insensitive) {
  if (a.size() != b.size()) return false;
  if (!insensitive) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

std::optional<std::int64_t> stamp_seconds(const Stamp& s) {
  if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23 || s.minute > 59 || s.second > 59)
    return std::nullopt;
  return days_from_civil(1900 + s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
}

// The whole hours by which every stamp-only difference's stamps lie apart beyond the offset in
// force, where they all lie apart by the same (never 0).
std::optional<int> stamp_hours(const std::vector<std::pair<std::string_view, Difference>>& found, const Report& a,
                               const Report& b, const CompareOptions& options) {
  StampHours seen;
  for (const auto& [key, d] : found)
    if (d.verdict == Verdict::stamp)
      take_stamp_hours(seen, a.entries[d.a].stamp, b.entries[d.b].stamp, a.rounded_stamps || b.rounded_stamps, options);
  return stamp_hours_of(seen, options);
}

// The path of an entry below its root.
std::string_view below_root(const Report& report, const Entry& entry) {
  return entry_path(report, entry).substr(entry.root);
}

// One side of the comparison: its report, and each live entry's key below the root.
struct Side {
  const Report* report = nullptr;
  std::string folded_text;             // the keys, where they are folded
  std::vector<std::string_view> keys;  // per entry, folded where either side is case-insensitive
  std::vector<std::uint32_t> partner;  // the paired entry of the other side, or NONE
  std::vector<bool> live;              // false for an entry that a later one supersedes
  std::vector<std::uint32_t> shown;    // how many files of its run the entry's path shows, up to it
};

bool alike(const Entry& x, const Entry& y) {
  return x.outcome == y.outcome && x.size == y.size && x.crc16 == y.crc16 && x.crc32 == y.crc32;
}

// Two entries of one run with one path are surely one file named twice: two answers (or DIRs) that
// agree on it, where its path shows no '?' (which a control character is shown as) and nothing of it
// was found without regard to case (a checker's directory as typed, found so where the names of the
// file system are not).
bool one_file(const Report& report, const Entry& x, const Entry& y, std::string_view path) {
  if (x.part == y.part || !alike(x, y)) return false;
  if (path.find('?') != std::string_view::npos) return false;
  const Run& run = report.runs[y.run];
  if (run.tree || report.case_insensitive) return true;
  if (!run.directory || run.absolute) return false;
  const std::string_view directory = *run.directory;
  return directory_length(path) == directory.size() + 1 && path.starts_with(directory);
}

void make_keys(Side& side, bool fold_keys) {
  const Report& report = *side.report;
  const std::size_t count = report.entries.size();
  side.keys.resize(count);
  side.partner.assign(count, NONE);
  side.live.assign(count, true);
  side.shown.assign(count, 1);
  if (fold_keys) {
    std::size_t total = 0;
    for (const Entry& entry : report.entries) total += entry.path_length - entry.root;
    side.folded_text.reserve(total);
    for (const Entry& entry : report.entries)
      for (char c : below_root(report, entry)) side.folded_text += fold(c);
  }
  std::size_t offset = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view path = below_root(report, report.entries[i]);
    side.keys[i] = fold_keys ? std::string_view(side.folded_text).substr(offset, path.size()) : path;
    offset += path.size();
  }
  // A file reported again, by a later run appended to the report, is as the later run saw it. Two
  // files of one run that its paths show alike (case twins, names with different controls) are
  // one ambiguous path, however alike their contents: only two answers (or DIRs) of one run name
  // one file twice, and it is that where they show it alike.
  KeyTable seen;
  reserve_keys(seen, count);
  // A run shows each file as its system spells it: paths spelt apart are files apart, even on a
  // side that pairs without regard to case (a case-sensitive tree seen through a case-blind one).
  auto own_key = [&](std::uint32_t i) { return below_root(report, report.entries[i]); };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view key = own_key(i);
    const std::uint32_t hash = key_hash(key);
    std::uint64_t& slot = key_slot(seen, key, hash, own_key);
    if (slot != 0) {
      const std::uint32_t earlier = slot_entry(slot);
      side.live[earlier] = false;
      const Entry& entry = report.entries[i];
      side.shown[i] =
          shown_again(report, report.entries[earlier], side.shown[earlier], entry, entry_path(report, entry));
    }
    slot = slot_value(hash, i);
  }
}

bool readable(const Side& side, std::uint32_t i) { return side.report->entries[i].outcome == Outcome::read; }
bool ambiguous(const Side& side, std::uint32_t i) { return side.shown[i] > 1; }

// The paths of one side's open entries as a tree, one node per directory or file name below the
// root, so that a path shown by aliases is followed one name at a time. The children are found
// by their parent and name through one table of node numbers (open addressing).
struct PathTree {
  struct Node {
    std::uint32_t parent = NONE;
    std::string_view name, spelt;  // as the key has it, and as the report spelt it
    std::uint32_t entry = NONE;    // the entry of a file, NONE for none, MANY for several
    bool directory = false;
    std::uint64_t hash = 0;  // of its parent and name
  };
  static constexpr std::uint32_t MANY = NONE - 1;
  std::vector<Node> nodes = std::vector<Node>(1);  // nodes[0] is the root
  // The hash's high half beside node + 1 in each slot, 0 for none: a probe looks at a node only
  // when the hashes agree.
  std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(16);
};

std::uint64_t child_hash(std::uint32_t parent, std::string_view name) {
  return seeded_hash(name) ^ ((std::uint64_t{parent} + 1) * 0x9E3779B97F4A7C15u);
}

std::uint64_t child_slot_value(std::uint64_t hash, std::uint32_t node) { return (hash >> 32) << 32 | (node + 1); }

// The slot that holds the child name of parent, or the empty slot where it belongs.
std::uint64_t& child_slot(PathTree& tree, std::uint32_t parent, std::string_view name, std::uint64_t hash) {
  const std::size_t mask = tree.slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint64_t& slot = tree.slots[at];
    if (slot == 0) return slot;
    if (slot >> 32 != hash >> 32) continue;
    const PathTree::Node& node = tree.nodes[static_cast<std::uint32_t>(slot) - 1];
    if (node.parent == parent && node.name == name) return slot;
  }
}

std::uint32_t add_path(PathTree& tree, std::string_view key, std::string_view spelt, std::uint32_t entry) {
  if (spelt.size() != key.size()) spelt = key;  // a key shown otherwise than spelt: its names as the key has them
  std::uint32_t node = 0;
  for (std::size_t at = 0; at <= key.size();) {
    const std::size_t slash = std::min(key.find('/', at), key.size());
    const std::string_view name = key.substr(at, slash - at), name_spelt = spelt.substr(at, slash - at);
    const std::uint64_t hash = child_hash(node, name);
    std::uint64_t* slot = &child_slot(tree, node, name, hash);
    if (*slot == 0) {
      if (tree.nodes.size() * 2 >= tree.slots.size()) {
        tree.slots.assign(tree.slots.size() * 2, 0);
        for (std::uint32_t n = 1; n < tree.nodes.size(); ++n) {
          const PathTree::Node& moved = tree.nodes[n];
          child_slot(tree, moved.parent, moved.name, moved.hash) = child_slot_value(moved.hash, n);
        }
        slot = &child_slot(tree, node, name, hash);
      }
      *slot = child_slot_value(hash, static_cast<std::uint32_t>(tree.nodes.size()));
      tree.nodes.push_back(PathTree::Node{node, name, name_spelt, NONE, false, hash});
    }
    tree.nodes[node].directory = true;
    node = static_cast<std::uint32_t>(*slot) - 1;
    at = slash + 1;
  }
  PathTree::Node& leaf = tree.nodes[node];
  leaf.entry = leaf.entry == NONE ? entry : PathTree::MANY;
  return node;
}

std::optional<std::uint32_t> find_child(PathTree& tree, std::uint32_t parent, std::string_view name) {
  const std::uint64_t slot = child_slot(tree, parent, name, child_hash(parent, name));
  if (slot == 0) return std::nullopt;
  return static_cast<std::uint32_t>(slot) - 1;
}

// A long name as the aliases it could have find it: its directory, then its extension and its
// basis as an alias would keep them, in that order, so that the names that could have one alias
// (the basis cut to what its tail leaves of eight characters) lie side by side.
struct AliasName {
  std::uint32_t parent = 0;
  std::string key;  // the extension, '\0', the basis
  std::uint32_t node = 0;
};

bool alias_name_before(const AliasName& x, const AliasName& y) {
  return x.parent != y.parent ? x.parent < y.parent : x.key < y.key;
}

// Where a report made on DOS shows a file or a directory of its path by an alias, the name pairs
// with the one unpaired long name of the same directory on the other side that could have that
// alias (a directory then pairs what lies below it by name); where several could, a file pairs
// with the one of them that has its size and CRCs.
// Where given, directories_out tells for each entry of the alias side the long node that the
// directory of its file resolved to, and for each of the long side the node of its directory, and
// whether directories were told apart by their files; every_alias
// takes every open entry of the alias side for one that an alias shows.
void pair_aliases(Side& alias_side, Side& long_side, AliasPairs* directories_out = nullptr, bool every_alias = false) {
  const Report& alias_report = *alias_side.report;
  const Report& long_report = *long_side.report;
  if (!alias_report.case_insensitive) return;
  // A member of an archive whose path would leave its root pairs with nothing, by alias neither.
  auto open = [](const Side& side, std::uint32_t i) {
    return side.live[i] && side.partner[i] == NONE && !ambiguous(side, i) &&
           side.report->entries[i].outcome != Outcome::outside;
  };
  PathTree aliases;
  std::vector<std::uint32_t> alias_leaf(directories_out ? alias_side.keys.size() : 0, NONE);
  for (std::uint32_t i = 0; i < alias_side.keys.size(); ++i) {
    if (!open(alias_side, i)) continue;
    const std::string_view spelt = below_root(alias_report, alias_report.entries[i]);
    if (every_alias || has_alias_component(spelt)) {
      const std::uint32_t leaf = add_path(aliases, alias_side.keys[i], spelt, i);
      if (directories_out) alias_leaf[i] = leaf;
    }
  }
  if (aliases.nodes.size() == 1) return;

  PathTree longs;
  if (directories_out) directories_out->long_directory.assign(long_side.keys.size(), NONE);
  for (std::uint32_t j = 0; j < long_side.keys.size(); ++j)
    if (open(long_side, j)) {
      const std::uint32_t leaf = add_path(longs, long_side.keys[j], below_root(long_report, long_report.entries[j]), j);
      if (directories_out) directories_out->long_directory[j] = longs.nodes[leaf].parent;
    }
  std::vector<AliasName> could;
  could.reserve(longs.nodes.size());
  for (std::uint32_t n = 1; n < longs.nodes.size(); ++n) {
    const PathTree::Node& node = longs.nodes[n];
    if (looks_like_alias(node.spelt)) continue;
    for (bool underscored : {false, true}) {
      std::string key = alias_extension(node.name, underscored);
      key += '\0';
      key += alias_basis(node.name, underscored);
      if (underscored && key == could.back().key) continue;
      could.push_back(AliasName{node.parent, std::move(key), n});
    }
  }
  std::sort(could.begin(), could.end(), alias_name_before);

  // The long names of directory parent on the long side that could have alias node n's alias, or
  // none but a note that there are more than a few (a prefix shared by many names).
  constexpr std::size_t FEW = 64;
  struct Could {
    std::vector<std::uint32_t> names;
    bool many = false;
  };
  auto could_be = [&](std::uint32_t parent, std::uint32_t n) {
    Could out;
    const PathTree::Node& node = aliases.nodes[n];
    const auto form = alias_form(node.spelt);
    if (!form || !looks_like_alias(node.spelt)) return out;
    const std::string_view extension = node.name.substr(node.name.size() - form->extension.size());
    // The names whose basis cut to length is prefix: where the prefix is shorter, the whole basis.
    auto add = [&](std::size_t length, std::string_view prefix) {
      AliasName probe{parent, std::string(extension), 0};
      probe.key += '\0';
      probe.key += prefix;
      const bool whole = prefix.size() < length;
      for (auto it = std::lower_bound(could.begin(), could.end(), probe, alias_name_before);
           it != could.end() && it->parent == parent &&
           (whole ? it->key == probe.key : it->key.starts_with(probe.key)) && !out.many;
           ++it) {
        if (std::find(out.names.begin(), out.names.end(), it->node) != out.names.end()) continue;
        if (out.names.size() == FEW) {
          out.names.clear();
          out.many = true;
        } else {
          out.names.push_back(it->node);
        }
      }
    };
    add(8 - form->tail, node.name.substr(0, form->prefix.size()));
    // A hashed alias keeps two characters of the basis.
    if (form->hashed) add(2, node.name.substr(0, 2));
    return out;
  };
  auto single = [](const PathTree::Node& node) { return node.entry != NONE && node.entry != PathTree::MANY; };
  auto is_file = [&](std::uint32_t m) { return longs.nodes[m].entry != NONE; };

  // The readable long files of each directory in the order of their size and CRCs, made when
  // first needed; the head of each run of alike files moves past the files paired already, so that
  // each is passed over once.
  using ContentsKey = std::tuple<std::uint32_t, std::uint64_t, std::uint32_t, std::uint16_t>;
  auto long_contents = [&](std::uint32_t m) {
    const Entry& f = long_report.entries[longs.nodes[m].entry];
    return ContentsKey{longs.nodes[m].parent, f.size, f.crc32, f.crc16};
  };
  std::vector<std::uint32_t> by_contents, heads;
  // A file of long directory parent, unpaired, that could have alias node n's alias and has its
  // size and CRCs; NONE where there is none among the first few such files that could not.
  auto alike_could_be = [&](std::uint32_t parent, std::uint32_t n) {
    if (heads.empty()) {
      for (std::uint32_t m = 1; m < longs.nodes.size(); ++m)
        if (single(longs.nodes[m]) && readable(long_side, longs.nodes[m].entry)) by_contents.push_back(m);
      std::sort(by_contents.begin(), by_contents.end(), [&](std::uint32_t x, std::uint32_t y) {
        // Files alike in one directory in the order of their names' first sight.
        return std::pair(long_contents(x), x) < std::pair(long_contents(y), y);
      });
      heads.resize(by_contents.size() + 1);
      for (std::size_t k = 0; k < heads.size(); ++k) heads[k] = static_cast<std::uint32_t>(k);
    }
    const Entry& e = alias_report.entries[aliases.nodes[n].entry];
    const ContentsKey wanted{parent, e.size, e.crc32, e.crc16};
    const std::size_t first = static_cast<std::size_t>(
        std::lower_bound(by_contents.begin(), by_contents.end(), wanted,
                         [&](std::uint32_t m, const ContentsKey& key) { return long_contents(m) < key; }) -
        by_contents.begin());
    auto in_run = [&](std::size_t k) { return k < by_contents.size() && long_contents(by_contents[k]) == wanted; };
    auto paired = [&](std::size_t k) { return long_side.partner[longs.nodes[by_contents[k]].entry] != NONE; };
    std::uint32_t& head = heads[first];
    while (in_run(head) && paired(head)) ++head;
    for (std::size_t k = head, seen = 0; in_run(k) && seen < FEW; ++k) {
      if (paired(k)) continue;
      const std::uint32_t m = by_contents[k];
      const PathTree::Node& named = longs.nodes[m];
      // The other side may show the file by an alias of its own, made by another tool.
      if (looks_like_alias(named.spelt) ? aliases_could_agree(named.spelt, aliases.nodes[n].spelt)
                                        : could_have_alias(named.name, aliases.nodes[n].spelt))
        return m;
      ++seen;
    }
    return NONE;
  };

  // The alias tree's children, for the files that choose between directories.
  std::vector<std::uint32_t> first_child(aliases.nodes.size(), NONE), next_sibling(aliases.nodes.size(), NONE);
  for (std::uint32_t n = static_cast<std::uint32_t>(aliases.nodes.size()); n-- > 1;) {
    next_sibling[n] = first_child[aliases.nodes[n].parent];
    first_child[aliases.nodes[n].parent] = n;
  }
  // How many of the first few files right in alias directory n have a file of long directory m
  // with their name, or one that could have their alias, and their size and CRCs.
  auto files_alike = [&](std::uint32_t n, std::uint32_t m) {
    std::uint32_t count = 0;
    std::size_t seen = 0;
    for (std::uint32_t x = first_child[n]; x != NONE && seen < FEW / 4; x = next_sibling[x]) {
      const PathTree::Node& child = aliases.nodes[x];
      if (!single(child) || !readable(alias_side, child.entry)) continue;
      ++seen;
      const auto exact = find_child(longs, m, child.name);
      if (exact && single(longs.nodes[*exact]) && readable(long_side, longs.nodes[*exact].entry) &&
          alike(alias_report.entries[child.entry], long_report.entries[longs.nodes[*exact].entry]))
        ++count;
      else if (!exact && alike_could_be(m, x) != NONE)
        ++count;
    }
    return count;
  };
  // Directories that could have an alias are told apart by their files where there are a few.
  constexpr std::size_t MOST_TOLD_APART = 32;

  // Each alias node's long node, found from its parent's; for a file shown by an alias, the long
  // names that could have it.
  std::vector<std::uint32_t> resolved(aliases.nodes.size(), NONE);
  resolved[0] = 0;
  std::vector<bool> taken(longs.nodes.size(), false);  // long directories that an alias resolved to
  struct ShownByAlias {
    std::uint32_t node, parent;  // the alias file, and the long directory its own resolved to
    Could names;
  };
  std::vector<ShownByAlias> shown_by_alias;
  std::vector<std::uint32_t> claims(longs.nodes.size(), 0);  // long file node: aliases that could be it
  for (std::uint32_t n = 1; n < aliases.nodes.size(); ++n) {
    const PathTree::Node& node = aliases.nodes[n];
    const std::uint32_t parent = resolved[node.parent];
    if (parent == NONE) continue;
    const bool file = !node.directory;
    if (const auto exact = find_child(longs, parent, node.name)) {
      if (file ? is_file(*exact) : longs.nodes[*exact].directory) resolved[n] = *exact;
      continue;
    }
    Could names = could_be(parent, n);
    if (file) {
      for (std::uint32_t m : names.names)
        if (is_file(m)) ++claims[m];
      shown_by_alias.push_back(ShownByAlias{n, parent, std::move(names)});
      continue;
    }
    if (names.names.empty()) continue;
    std::vector<std::uint32_t> directories;
    for (std::uint32_t m : names.names)
      if (longs.nodes[m].directory && !taken[m]) directories.push_back(m);
    if (directories.size() == 1) {
      resolved[n] = directories[0];
    } else if (directories.size() <= MOST_TOLD_APART) {
      if (directories_out) directories_out->told_apart = true;
      // The one with the most files alike, where one has more than the others.
      std::uint32_t best = NONE, most = 0;
      bool tied = false;
      for (std::uint32_t m : directories) {
        const std::uint32_t count = files_alike(n, m);
        if (count > most)
          best = m, most = count, tied = false;
        else if (count == most)
          tied = true;
      }
      if (most > 0 && !tied) resolved[n] = best;
    }
    if (resolved[n] != NONE) taken[resolved[n]] = true;
  }

  if (directories_out) {
    directories_out->alias_directory.assign(alias_side.keys.size(), NONE);
    for (std::uint32_t i = 0; i < alias_leaf.size(); ++i)
      if (alias_leaf[i] != NONE) directories_out->alias_directory[i] = resolved[aliases.nodes[alias_leaf[i]].parent];
  }
  auto pair = [&](std::uint32_t i, std::uint32_t j) {
    alias_side.partner[i] = j;
    long_side.partner[j] = i;
  };
  // By name: a file whose path resolved whole, or whose alias one long name alone could have.
  for (std::uint32_t n = 1; n < aliases.nodes.size(); ++n) {
    const PathTree::Node& node = aliases.nodes[n];
    if (!single(node) || resolved[n] == NONE || !single(longs.nodes[resolved[n]])) continue;
    const std::uint32_t j = longs.nodes[resolved[n]].entry;
    if (long_side.partner[j] == NONE) pair(node.entry, j);
  }
  for (const ShownByAlias& shown : shown_by_alias) {
    const PathTree::Node& node = aliases.nodes[shown.node];
    std::uint32_t only = NONE, count = 0;
    for (std::uint32_t m : shown.names.names)
      if (is_file(m)) only = m, ++count;
    if (!single(node) || count != 1 || claims[only] != 1 || !single(longs.nodes[only])) continue;
    const std::uint32_t j = longs.nodes[only].entry;
    if (long_side.partner[j] == NONE) pair(node.entry, j);
  }
  // By contents, where several could have the alias.
  for (const ShownByAlias& shown : shown_by_alias) {
    const PathTree::Node& node = aliases.nodes[shown.node];
    if (!single(node) || alias_side.partner[node.entry] != NONE || !readable(alias_side, node.entry)) continue;
    const std::uint32_t m = alike_could_be(shown.parent, shown.node);
    if (m != NONE) pair(node.entry, longs.nodes[m].entry);
  }
}

// An entry's contents as far as the fields both reports hold tell them.
struct Contents {
  std::uint64_t size;
  std::uint32_t crc32;
  std::uint16_t crc16;
  friend bool operator==(const Contents&, const Contents&) = default;
};
struct ContentsHash {
  std::size_t operator()(const Contents& c) const {
    char bytes[14];
    std::memcpy(bytes, &c.size, 8);
    std::memcpy(bytes + 8, &c.crc32, 4);
    std::memcpy(bytes + 12, &c.crc16, 2);
    return static_cast<std::size_t>(seeded_hash(std::string_view(bytes, sizeof bytes)));
  }
};
struct Candidates {
  std::uint32_t a = NONE, b = NONE;
  std::uint32_t count_a = 0, count_b = 0;
};

Contents contents_of(const Entry& e, std::uint8_t fields) {
  return Contents{fields & field_size ? e.size : 0, e.crc32,
                  static_cast<std::uint16_t>(fields & field_crc16 ? e.crc16 : 0)};
}

// A file left unpaired on both sides with the same size and CRCs (those that both reports hold)
// as exactly one file left on the other side is renamed. Empty files all look alike, so they are
// never taken for renames: where sizes are not known, no file with the empty file's CRC-32 is.
std::vector<std::pair<std::uint32_t, std::uint32_t>> find_renames(const Side& a, const Side& b, std::uint8_t fields) {
  std::unordered_map<Contents, Candidates, ContentsHash> by_contents;
  auto unpaired = [fields](const Side& side, std::uint32_t i) {
    const Entry& entry = side.report->entries[i];
    return side.live[i] && side.partner[i] == NONE && readable(side, i) && !ambiguous(side, i) &&
           (fields & field_size ? entry.size > 0 : entry.crc32 != 0);
  };
  for (std::uint32_t i = 0; i < a.keys.size(); ++i)
    if (unpaired(a, i)) {
      Candidates& c = by_contents[contents_of(a.report->entries[i], fields)];
      c.a = i;
      ++c.count_a;
    }
  if (by_contents.empty()) return {};
  for (std::uint32_t i = 0; i < b.keys.size(); ++i)
    if (unpaired(b, i)) {
      const auto it = by_contents.find(contents_of(b.report->entries[i], fields));
      if (it == by_contents.end()) continue;
      it->second.b = i;
      ++it->second.count_b;
    }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> renames;
  for (const auto& [contents, c] : by_contents)
    if (c.count_a == 1 && c.count_b == 1) renames.emplace_back(c.a, c.b);
  return renames;
}

bool same_left_out(const Report& a, const Entry& x, const Report& b, const Entry& y) {
  return left_out_alike(x, entry_message(a, x), y, entry_message(b, y));
}

bool same_contents(const Entry& a, const Entry& b, std::uint8_t fields) {
  return contents_of(a, fields) == contents_of(b, fields);
}

// A member of an archive whose path would leave its root pairs with nothing.
bool pairable(const Side& side, std::uint32_t i) {
  return side.live[i] && side.report->entries[i].outcome != Outcome::outside;
}

}  // namespace

namespace {

// The root as a directory: with its last '/' ("/data/" for /data), or "X:" or "" as it is.
std::string as_directory(std::string root) {
  if (!root.empty() && root.back() != '/' && !(root.size() == 2 && root[1] == ':')) root += '/';
  return root;
}

// The directory above a root given with its last '/': "/a/" for "/a/b/", "" above "/" or "X:".
std::size_t parent_length(std::string_view root) {
  if (root.size() <= 1 || (root.size() == 2 && root[1] == ':')) return 0;
  const std::size_t slash = root.substr(0, root.size() - 1).rfind('/');
  if (slash != std::string_view::npos) return slash + 1;
  return root.size() >= 2 && root[1] == ':' ? 2 : 0;
}

bool below(std::string_view path, std::string_view root, bool insensitive) {
  return path.size() > root.size() && equal_prefix(path.substr(0, root.size()), root, insensitive);
}

// The length of the longest directory that two directories (as as_directory gives them) share.
std::size_t shared_length(std::string_view a, std::string_view b, bool insensitive) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t same = 0;
  while (same < n && (insensitive ? fold(a[same]) == fold(b[same]) : a[same] == b[same])) ++same;
  if (same == a.size() && same == b.size()) return same;
  while (same > 0 && a[same - 1] != '/' && !(same == 2 && a[1] == ':')) --same;
  return same;
}

// The root of an entry at a root of the given length: a DIR's own line is the DIR's path less its
// last separator.
std::uint32_t root_within(const Report& report, const Entry& entry, std::size_t root) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(root, entry_path(report, entry).size()));
}

}  // namespace

std::optional<std::string> find_roots(Report& report, std::optional<std::string_view> given, std::size_t* root_length) {
  if (given) {
    // As spelt on disk or as the report shows it: the programs show typed directories upper-cased.
    bool drive_syntax = false;
    const std::string root = as_directory(normalised_path(*given, drive_syntax));
    for (Entry& entry : report.entries) {
      const std::string_view path = entry_path(report, entry);
      if (entry.outcome == Outcome::outside) continue;
      if (!below(path, root, true) && !equal_prefix(as_directory(std::string(path)), root, true))
        return std::to_string(entry.line) + ": " + std::string(path) + " is not below " + std::string(*given);
      entry.root = root_within(report, entry, root.size());
    }
    if (root_length) *root_length = root.size();
    return std::nullopt;
  }
  // Every run reported places of the tree: a checker's run the directory it ran in (or as far up as
  // its paths reach, for a pattern such as ../x/*) or its patterns' directories, a
  // fensum-tree run its DIRs. All files of the report pair below the longest directory that its
  // places share, so that the files of two places are two files, however alike their paths below
  // their own places are.
  const bool insensitive = report.case_insensitive;
  std::optional<std::string> root;
  std::size_t places = 0;
  const auto take = [&](std::string_view place) {
    ++places;
    if (!root)
      root.emplace(place);
    else if (!root->empty())
      root->resize(shared_length(*root, place, insensitive));
  };
  const std::size_t runs = report.runs.size();
  std::vector<std::string> own(runs);
  std::vector<bool> relative(runs, false);
  std::vector<std::string> drive(runs);  // the drive an absolute run's paths name, where they name one
  for (std::size_t r = 0; r < runs; ++r) {
    const Run& run = report.runs[r];
    relative[r] = !run.tree && run.directory && !run.absolute;
    if (relative[r]) own[r] = as_directory(*run.directory);
  }
  for (const Entry& entry : report.entries) {
    const std::string_view path = entry_path(report, entry);
    if (relative[entry.run]) {
      std::string& place = own[entry.run];
      while (!place.empty() && !below(path, place, insensitive)) place.resize(parent_length(place));
    } else if (!report.runs[entry.run].tree) {
      // The common case first: below the root already.
      const std::size_t directory = directory_length(path);
      if (!root || root->size() > directory || !equal_prefix(path.substr(0, root->size()), *root, insensitive))
        take(path.substr(0, directory));
      if (drive[entry.run].empty() && path.size() >= 2 && path[1] == ':') drive[entry.run] = path.substr(0, 2);
    }
  }
  for (std::size_t r = 0; r < runs; ++r) {
    if (relative[r]) take(own[r]);
    for (const std::string& place : report.runs[r].places)
      take(place.starts_with('/') && !report.runs[r].tree ? drive[r] + place : place);
  }
  // Two places shown alike (a '?' in each may stand for another name) are two places, not one: their
  // files pair below a root above them.
  while (places > 1 && root && root->find('?') != std::string::npos) root->resize(parent_length(*root));
  const std::size_t length = root ? root->size() : 0;
  for (Entry& entry : report.entries) entry.root = root_within(report, entry, length);
  if (root_length) *root_length = length;
  return std::nullopt;
}

std::optional<Stamp> shifted_stamp(const Stamp& a, int hours) {
  const auto seconds = stamp_seconds(a);
  if (!seconds) return std::nullopt;
  const std::int64_t moved = *seconds + std::int64_t{hours} * 3600;
  // The civil date of a day count, the inverse of days_from_civil.
  const std::int64_t z = (moved >= 0 ? moved : moved - 86399) / 86400 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned day_of_era = static_cast<unsigned>(z - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2) - 1900;
  if (year < 0 || year > UINT16_MAX) return std::nullopt;
  const std::int64_t second_of_day = moved - (moved >= 0 ? moved : moved - 86399) / 86400 * 86400;
  return Stamp{static_cast<std::uint16_t>(year),
               static_cast<std::uint8_t>(month),
               static_cast<std::uint8_t>(day),
               static_cast<std::uint8_t>(second_of_day / 3600),
               static_cast<std::uint8_t>(second_of_day / 60 % 60),
               static_cast<std::uint8_t>(second_of_day % 60)};
}

bool same_stamp(const Stamp& a, const Stamp& b, const CompareOptions& options, bool coarse) {
  if (options.stamp_offset_hours == 0 && !options.summer_time && !coarse) return a == b;
  // The checkers show a time before 1980 or after 2107 as the first or the last stamp DOS can hold:
  // such a stamp names no time that another clock could show, so it is not compared.
  constexpr Stamp EARLIEST{80, 1, 1, 0, 0, 0}, LATEST{207, 12, 31, 23, 59, 58};
  if (a == EARLIEST || a == LATEST || b == EARLIEST || b == LATEST) return true;
  const auto x = stamp_seconds(a), y = stamp_seconds(b);
  // A cleared stamp names no time: it is the same as itself, under any offset, and nothing else.
  if (!x || !y) return a == b;
  const std::int64_t apart = *y - *x - std::int64_t{options.stamp_offset_hours} * 3600;
  // A DOS stamp that its archiver rounded to the next 2 seconds, where a file's is rounded down.
  const std::int64_t slack = coarse ? 2 : 0;
  const auto near = [&](std::int64_t target) { return apart >= target - slack && apart <= target + slack; };
  return near(0) || (options.summer_time && (near(3600) || near(-3600)));
}

void exclude_entries(Report& report, const Excludes& excludes, bool fold) {
  if (excludes.patterns.empty()) return;
  fold = fold || report.case_insensitive;
  std::size_t kept = 0;
  for (const Entry& entry : report.entries) {
    // A directory that fensum-tree did not enter is one, for a pattern of directories.
    if (excluded_path(excludes, below_root(report, entry), entry.outcome == Outcome::left_out, fold)) {
      ++report.excluded;
      continue;
    }
    report.entries[kept++] = entry;
  }
  report.entries.resize(kept);
}

Comparison compare_reports(const Report& a, const Report& b, const CompareOptions& options) {
  // A checker's report shows typed directories upper-cased, fensum-tree's as spelt: paired with
  // each other, paths pair without regard to case, files spelt alike first.
  const bool fold_keys = keys_folded(a, b);
  Side side_a{&a, {}, {}, {}, {}, {}}, side_b{&b, {}, {}, {}, {}, {}};
  two_at_once([&] { make_keys(side_a, fold_keys); }, [&] { make_keys(side_b, fold_keys); });

  // By key. Where keys are folded, two files of a case-sensitive side may share one: files spelt
  // alike pair first, through a table of B's spellings, then the rest by folded key. Each table
  // finds an entry in time that no crafted report can stretch.
  if (fold_keys) {
    KeyTable by_spelling;
    reserve_keys(by_spelling, b.entries.size());
    auto spelling_b = [&](std::uint32_t j) { return below_root(b, b.entries[j]); };
    for (std::uint32_t j = 0; j < b.entries.size(); ++j) {
      if (!pairable(side_b, j)) continue;
      const std::string_view spelling = spelling_b(j);
      const std::uint32_t hash = key_hash(spelling);
      key_slot(by_spelling, spelling, hash, spelling_b) = slot_value(hash, j);
    }
    for (std::uint32_t i = 0; i < a.entries.size(); ++i) {
      if (!pairable(side_a, i)) continue;
      const std::string_view spelling = below_root(a, a.entries[i]);
      const std::uint64_t slot = key_slot(by_spelling, spelling, key_hash(spelling), spelling_b);
      if (slot == 0 || side_b.partner[slot_entry(slot)] != NONE) continue;
      side_a.partner[i] = slot_entry(slot);
      side_b.partner[slot_entry(slot)] = i;
    }
  }
  {
    KeyTable by_key;                                            // the first entry of B with each key
    std::vector<std::uint32_t> next_b(b.entries.size(), NONE);  // the next entry of B with the same key
    reserve_keys(by_key, b.entries.size());
    auto key_b = [&](std::uint32_t j) { return side_b.keys[j]; };
    for (std::uint32_t j = static_cast<std::uint32_t>(b.entries.size()); j-- > 0;) {
      if (!pairable(side_b, j)) continue;
      const std::uint32_t hash = key_hash(side_b.keys[j]);
      std::uint64_t& slot = key_slot(by_key, side_b.keys[j], hash, key_b);
      if (slot != 0) next_b[j] = slot_entry(slot);
      slot = slot_value(hash, j);
    }
    for (std::uint32_t i = 0; i < a.entries.size(); ++i) {
      if (!pairable(side_a, i) || side_a.partner[i] != NONE) continue;
      const std::uint32_t hash = key_hash(side_a.keys[i]);
      std::uint64_t& slot = key_slot(by_key, side_a.keys[i], hash, key_b);
      if (slot == 0) continue;
      // The head moves past the entries paired already, so that each is passed over once.
      std::uint32_t j = slot_entry(slot);
      while (side_b.partner[j] != NONE && next_b[j] != NONE) j = next_b[j];
      slot = slot_value(hash, j);
      if (side_b.partner[j] != NONE) continue;
      side_a.partner[i] = j;
      side_b.partner[j] = i;
    }
  }

  pair_aliases(side_a, side_b);
  pair_aliases(side_b, side_a);

  Comparison result;
  Counts& counts = result.counts;
  counts.excluded = a.excluded + b.excluded;
  std::vector<std::pair<std::string_view, Difference>> found;
  // The fields both reports hold are compared: a list of CRC-32s alone leaves sizes and stamps out.
  const std::uint8_t fields = a.fields & b.fields;
  result.fields = fields;
  const auto stamps_differ = [&](const Entry& x, const Entry& y) {
    return (fields & field_stamp) != 0 && !same_stamp(x.stamp, y.stamp, options, a.rounded_stamps || b.rounded_stamps);
  };
  for (const auto& [i, j] : find_renames(side_a, side_b, fields)) {
    side_a.partner[i] = j;
    side_b.partner[j] = i;
    const bool stamp_differs = stamps_differ(a.entries[i], b.entries[j]);
    found.push_back({side_a.keys[i], Difference{Verdict::renamed, i, j, stamp_differs && !options.ignore_stamps}});
    ++counts.renamed;
  }
  // Renames were found above: the pairs made by key or alias are judged here.
  std::vector<bool> renamed_a(a.entries.size(), false);
  for (const auto& [key, d] : found) renamed_a[d.a] = true;

  for (std::uint32_t i = 0; i < a.entries.size(); ++i) {
    if (!side_a.live[i] || renamed_a[i]) continue;
    const std::uint32_t j = side_a.partner[i];
    const Entry& x = a.entries[i];
    if (ambiguous(side_a, i) || (j != NONE && ambiguous(side_b, j))) {
      Difference d{Verdict::ambiguous, i, j};
      d.shown_a = side_a.shown[i];
      d.shown_b = j == NONE ? 0 : side_b.shown[j];
      found.push_back({side_a.keys[i], d});
      ++counts.ambiguous;
      continue;
    }
    if (x.outcome == Outcome::left_out || (j != NONE && b.entries[j].outcome == Outcome::left_out)) {
      if (j != NONE && same_left_out(a, x, b, b.entries[j])) continue;
      found.push_back({side_a.keys[i], Difference{Verdict::left_out, i, j}});
      ++counts.left_out;
      continue;
    }
    if (j == NONE) {
      found.push_back({side_a.keys[i], Difference{Verdict::only_a, i, NONE}});
      ++counts.only_a;
      continue;
    }
    const Entry& y = b.entries[j];
    if (x.outcome != Outcome::read || y.outcome != Outcome::read) {
      found.push_back({side_a.keys[i], Difference{Verdict::unreadable, i, j}});
      ++counts.unreadable;
    } else if (!same_contents(x, y, fields)) {
      found.push_back({side_a.keys[i], Difference{Verdict::contents, i, j}});
      ++counts.contents;
    } else if (!options.ignore_stamps && stamps_differ(x, y)) {
      found.push_back({side_a.keys[i], Difference{Verdict::stamp, i, j, true}});
      ++counts.stamp;
    } else {
      ++counts.same;
    }
  }
  for (std::uint32_t j = 0; j < b.entries.size(); ++j) {
    if (!side_b.live[j] || side_b.partner[j] != NONE) continue;
    if (ambiguous(side_b, j)) {
      Difference d{Verdict::ambiguous, NONE, j};
      d.shown_b = side_b.shown[j];
      found.push_back({side_b.keys[j], d});
      ++counts.ambiguous;
      continue;
    }
    if (b.entries[j].outcome == Outcome::left_out) {
      found.push_back({side_b.keys[j], Difference{Verdict::left_out, NONE, j}});
      ++counts.left_out;
      continue;
    }
    found.push_back({side_b.keys[j], Difference{Verdict::only_b, NONE, j}});
    ++counts.only_b;
  }

  // In the programs' name order (a key folded to lower case sorts as its upper case would); paths
  // that fold alike by their spelling, then by their place in the reports, so that one input always
  // gives one output.
  auto spelling = [&](const Difference& d) {
    return d.a != NONE ? below_root(a, a.entries[d.a]) : below_root(b, b.entries[d.b]);
  };
  std::sort(found.begin(), found.end(), [&](const auto& x, const auto& y) {
    return difference_before(x.first, spelling(x.second), x.second, y.first, spelling(y.second), y.second);
  });
  if (options.directories) {
    result.differences =
        grouped_differences(found, KeyedSide{&a, side_a.keys, &side_a.live}, KeyedSide{&b, side_b.keys, &side_b.live});
  } else {
    result.differences.reserve(found.size());
    for (const auto& [key, d] : found) result.differences.push_back(d);
  }
  result.stamp_hours = stamp_hours(found, a, b, options);
  return result;
}

void take_stamp_hours(StampHours& seen, const Stamp& x, const Stamp& y, bool rounded, const CompareOptions& options) {
  if (seen.mixed) return;
  const auto from = stamp_seconds(x), to = stamp_seconds(y);
  const std::int64_t apart = from && to ? *to - *from - std::int64_t{options.stamp_offset_hours} * 3600 : 0;
  // A DOS stamp of an archive may lie 2 seconds off.
  const std::int64_t slack = rounded ? 2 : 0;
  const std::int64_t whole = (apart + (apart < 0 ? -1800 : 1800)) / 3600;
  if (!from || !to || whole == 0 || apart - whole * 3600 > slack || whole * 3600 - apart > slack ||
      (seen.hours && *seen.hours != whole)) {
    seen.mixed = true;
    return;
  }
  seen.hours = whole;
}

std::optional<int> stamp_hours_of(const StampHours& seen, const CompareOptions& options) {
  if (seen.mixed || !seen.hours || options.stamp_offset_hours + *seen.hours > 26 ||
      options.stamp_offset_hours + *seen.hours < -26)
    return std::nullopt;
  return static_cast<int>(*seen.hours);
}

bool keys_folded(const Report& a, const Report& b) {
  return a.case_insensitive || b.case_insensitive || (a.tree && b.checker) || (a.checker && b.tree);
}

bool under_root(std::string_view path, std::string_view root) {
  return below(path, root, true) || equal_prefix(as_directory(std::string(path)), root, true);
}

std::string root_directory(std::string_view given) {
  bool drive_syntax = false;
  return as_directory(normalised_path(given, drive_syntax));
}

AliasPairs alias_pairs(const Report& aliases, const Report& longs, bool fold_keys) {
  Side alias_side{&aliases, {}, {}, {}, {}, {}}, long_side{&longs, {}, {}, {}, {}, {}};
  make_keys(alias_side, fold_keys);
  make_keys(long_side, fold_keys);
  // Every entry stands for a file of its own, however its path is spelt.
  for (Side* side : {&alias_side, &long_side}) {
    side->live.assign(side->live.size(), true);
    side->shown.assign(side->shown.size(), 1);
  }
  AliasPairs result;
  pair_aliases(alias_side, long_side, &result, true);
  for (std::uint32_t i = 0; i < alias_side.partner.size(); ++i)
    if (alias_side.partner[i] != NONE) result.pairs.emplace_back(i, alias_side.partner[i]);
  return result;
}

std::uint32_t shown_again(const Report& report, const Entry& before, std::uint32_t shown_before, const Entry& entry,
                          std::string_view path) {
  // A later run replaces an earlier one's block only where a '?' in the path cannot stand for
  // another name.
  if (before.run != entry.run && path.substr(entry.root).find('?') == std::string_view::npos) return 1;
  return shown_before + (shown_before == 1 && one_file(report, before, entry, path) ? 0 : 1);
}

bool left_out_alike(const Entry& x, std::string_view line_x, const Entry& y, std::string_view line_y) {
  if (x.outcome != Outcome::left_out || y.outcome != Outcome::left_out) return false;
  return line_x.substr(0, line_x.find("... ")) == line_y.substr(0, line_y.find("... "));
}

std::optional<Verdict> pair_verdict(const Entry& x, const Entry& y, const CompareOptions& options) {
  if (x.outcome != Outcome::read || y.outcome != Outcome::read) return Verdict::unreadable;
  if (x.size != y.size || x.crc16 != y.crc16 || x.crc32 != y.crc32) return Verdict::contents;
  if (!options.ignore_stamps && !same_stamp(x.stamp, y.stamp, options)) return Verdict::stamp;
  return std::nullopt;
}

void count_verdict(Counts& counts, std::optional<Verdict> verdict) {
  if (!verdict) {
    ++counts.same;
    return;
  }
  switch (*verdict) {
    case Verdict::contents: ++counts.contents; break;
    case Verdict::stamp: ++counts.stamp; break;
    case Verdict::only_a: ++counts.only_a; break;
    case Verdict::only_b: ++counts.only_b; break;
    case Verdict::renamed: ++counts.renamed; break;
    case Verdict::unreadable: ++counts.unreadable; break;
    case Verdict::ambiguous: ++counts.ambiguous; break;
    case Verdict::left_out: ++counts.left_out; break;
    // Whole directories are made of differences already counted, file by file.
    case Verdict::directory_only_a:
    case Verdict::directory_only_b:
    case Verdict::directory_renamed: break;
  }
}

bool difference_before(std::string_view key_x, std::string_view spelling_x, const Difference& x, std::string_view key_y,
                       std::string_view spelling_y, const Difference& y) {
  if (const int order = compare_names(key_x, key_y); order != 0) return order < 0;
  if (x.verdict != y.verdict) return x.verdict < y.verdict;
  if (const int order = spelling_x.compare(spelling_y); order != 0) return order < 0;
  return std::pair(x.a, x.b) < std::pair(y.a, y.b);
}

int comparison_status(const Comparison& comparison, const CompareOptions& options) {
  const Counts& c = comparison.counts;
  const bool differ = c.contents || (c.only_a && !options.ignore_only_a) || (c.only_b && !options.ignore_only_b) ||
                      c.renamed || c.unreadable || c.ambiguous || c.left_out || (options.stamps_count && c.stamp);
  return differ ? 1 : 0;
}
