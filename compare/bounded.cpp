#include "compare/bounded.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "compare/alias_judge.h"
#include "compare/bounded_grouping.h"
#include "compare/key_group.h"
#include "compare/record_fields.h"
#include "compare/tree_order.h"
#include "text/names.h"
#include "text/shown.h"

namespace {

// An entry as a record of a spill: this head, then its key, its normalised path and its message.
struct ItemHead {
  std::uint64_t line = 0, size = 0, bytes = 0;
  std::uint32_t index = 0, run = 0, part = 0, root = 0, crc32 = 0;
  std::uint32_t key_length = 0, path_length = 0, message_length = 0;
  std::uint16_t crc16 = 0;
  Stamp stamp;
  Outcome outcome = Outcome::read;
  bool drive_syntax = false;
  bool own_is_key = false;  // the key tells the side's own files apart (else their spelling does)
  std::uint8_t side = 0;    // 0 for A, 1 for B
};
static_assert(std::is_trivially_copyable_v<ItemHead>);

struct Item {
  ItemHead head;
  std::string_view key, path, message;
};

void item_record(std::string& record, const ItemHead& head, std::string_view key, std::string_view path,
                 std::string_view message) {
  record.resize(sizeof head);
  std::memcpy(record.data(), &head, sizeof head);
  record.append(key).append(path).append(message);
}

std::string_view key_of(std::string_view record) {
  return record.substr(sizeof(ItemHead), read_u32(record, offsetof(ItemHead, key_length)));
}

Item item_of(std::string_view record) {
  Item item;
  std::memcpy(&item.head, record.data(), sizeof item.head);
  record.remove_prefix(sizeof item.head);
  item.key = record.substr(0, item.head.key_length);
  item.path = record.substr(item.head.key_length, item.head.path_length);
  item.message = record.substr(item.head.key_length + item.head.path_length, item.head.message_length);
  return item;
}

ItemHead head_of(const Entry& entry, std::uint32_t index) {
  ItemHead head;
  head.line = entry.line;
  head.size = entry.size;
  head.bytes = entry.bytes;
  head.index = index;
  head.run = entry.run;
  head.part = entry.part;
  head.root = entry.root;
  head.crc32 = entry.crc32;
  head.path_length = entry.path_length;
  head.message_length = entry.message_length;
  head.crc16 = entry.crc16;
  head.stamp = entry.stamp;
  head.outcome = entry.outcome;
  head.drive_syntax = entry.drive_syntax;
  return head;
}

// The entry of an item, its path and message in text from offset at.
Entry entry_of(const Item& item, std::size_t at) {
  Entry entry;
  entry.path = at;
  entry.path_length = item.head.path_length;
  entry.message = at + item.head.path_length;
  entry.message_length = item.head.message_length;
  entry.line = item.head.line;
  entry.run = item.head.run;
  entry.part = item.head.part;
  entry.root = item.head.root;
  entry.size = item.head.size;
  entry.bytes = item.head.bytes;
  entry.crc32 = item.head.crc32;
  entry.crc16 = item.head.crc16;
  entry.stamp = item.head.stamp;
  entry.outcome = item.head.outcome;
  entry.drive_syntax = item.head.drive_syntax;
  return entry;
}

void add_item(Report& report, const Item& item) {
  report.entries.push_back(entry_of(item, report.text.size()));
  report.text.append(item.path).append(item.message);
}

std::string_view own_key(const Item& item) {
  return item.head.own_is_key ? item.key : item.path.substr(item.head.root);
}

// By key in the programs' name order, then by the side's own key, then in the report's order.
bool item_before(std::string_view x, std::string_view y) {
  if (const int order = compare_names(key_of(x), key_of(y)); order != 0) return order < 0;
  const Item a = item_of(x), b = item_of(y);
  if (const int order = own_key(a).compare(own_key(b)); order != 0) return order < 0;
  return a.head.index < b.head.index;
}

// By normalised path in the programs' name order, then in the report's order.
std::uint32_t field(std::string_view record, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, record.data() + offset, sizeof value);
  return value;
}

std::string_view path_of(std::string_view record) {
  return record.substr(sizeof(ItemHead) + field(record, offsetof(ItemHead, key_length)),
                       field(record, offsetof(ItemHead, path_length)));
}

bool path_before(std::string_view x, std::string_view y) {
  if (const int order = compare_names(path_of(x), path_of(y)); order != 0) return order < 0;
  return field(x, offsetof(ItemHead, index)) < field(y, offsetof(ItemHead, index));
}

// A difference as a record: this head, its key, then the records of its items.
struct DifferenceHead {
  Difference difference;
  std::uint32_t key_length = 0, a_length = 0, b_length = 0;
};
static_assert(std::is_trivially_copyable_v<DifferenceHead>);

struct DifferenceView {
  DifferenceHead head;
  std::string_view key, a, b;
};

DifferenceView difference_of(std::string_view record) {
  DifferenceView view;
  std::memcpy(&view.head, record.data(), sizeof view.head);
  record.remove_prefix(sizeof view.head);
  view.key = record.substr(0, view.head.key_length);
  view.a = record.substr(view.head.key_length, view.head.a_length);
  view.b = record.substr(view.head.key_length + view.head.a_length, view.head.b_length);
  return view;
}

// The path below the root of the difference's file in A, or in B where A has none.
std::string_view spelling_of(const DifferenceView& view) {
  const Item item = item_of(view.a.empty() ? view.b : view.a);
  return item.path.substr(item.head.root);
}

// A difference's record as the grouping takes it.
ListedDifference listed_difference(std::string_view record) {
  const DifferenceView view = difference_of(record);
  ListedDifference listed{view.head.difference, view.key, {}, false};
  if (!view.b.empty()) listed.key_b = item_of(view.b).key;
  listed.outside = item_of(view.a.empty() ? view.b : view.a).head.outcome == Outcome::outside;
  return listed;
}

bool difference_record_before(std::string_view x, std::string_view y) {
  const DifferenceView a = difference_of(x), b = difference_of(y);
  return difference_before(a.key, spelling_of(a), a.head.difference, b.key, spelling_of(b), b.head.difference);
}

// The items of one key on each side, as their records (which the views of items point into).
struct Group {
  std::vector<std::string> records_a, records_b;
  std::vector<Item> a, b;
  std::vector<std::uint32_t> partner_a, partner_b;  // within the group
  std::vector<bool> live_a, live_b;
  std::vector<std::uint32_t> shown_a, shown_b;
};

constexpr std::uint32_t NONE = NO_ENTRY;

struct Pairing {
  const CompareOptions& options;
  const Report* reports[2];
  Spill differences;
  Counts counts;
  // The items of both sides left unpaired that are not ambiguous: renames and aliases are found
  // among them.
  Spill open;
};

std::string record_of(const Item& item) {
  std::string record;
  item_record(record, item.head, item.key, item.path, item.message);
  return record;
}

void add_difference(Pairing& pairing, Difference d, std::string_view key, const Item* a, const Item* b) {
  count_verdict(pairing.counts, d.verdict);
  const std::string record_a = a ? record_of(*a) : std::string(), record_b = b ? record_of(*b) : std::string();
  d.a = a ? a->head.index : NONE;
  d.b = b ? b->head.index : NONE;
  DifferenceHead head{d, static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(record_a.size()),
                      static_cast<std::uint32_t>(record_b.size())};
  std::string record(sizeof head, '\0');
  std::memcpy(record.data(), &head, sizeof head);
  record.append(key).append(record_a).append(record_b);
  spill_add(pairing.differences, record);
}

// The common group: one file of each side under the key, which pair.
void pair_one(Pairing& pairing, const Item& a, const Item& b) {
  const std::optional<Verdict> verdict = pair_verdict(entry_of(a, 0), entry_of(b, 0), pairing.options);
  if (verdict)
    add_difference(pairing, Difference{*verdict, NONE, NONE, *verdict == Verdict::stamp}, a.key, &a, &b);
  else
    count_verdict(pairing.counts, verdict);
}

}  // namespace

void entry_record(std::string& out, const Entry& entry, std::uint32_t index, std::string_view path,
                  std::string_view message) {
  ItemHead head = head_of(entry, index);
  head.path_length = static_cast<std::uint32_t>(path.size());
  item_record(out, head, {}, path, message);
}

std::size_t in_memory_limit(const MemoryBound& bound) { return bound.bytes / 8; }

void start_spilling(SpilledSide& side, const MemoryBound& bound, const std::string& directory) {
  spill_start(side.store, bound.bytes / 6, path_before, directory);
  side.store.name_of = path_of;
  side.roots = RootProxy{};
  if (side.root) side.roots.given = root_directory(*side.root);
  side.spilling = true;
}

namespace {

// How much of first path begins with, byte for byte and without regard to case, up to limit.
std::size_t shared_start(std::string_view first, std::string_view path, std::size_t limit, bool folded) {
  const std::size_t n = std::min({limit, first.size(), path.size()});
  std::size_t same =
      static_cast<std::size_t>(std::mismatch(first.begin(), first.begin() + n, path.begin()).first - first.begin());
  if (folded)
    while (same < n && fold(first[same]) == fold(path[same])) ++same;
  return same;
}

// Whether text shares less of first's start than every text before it; takes it in.
bool narrows(RunStart& start, std::string_view text) {
  if (!start.any) {
    start.any = true;
    start.first = std::string(text);
    start.exact = start.folded = start.shortest = text.size();
    return true;
  }
  const std::size_t exact = shared_start(start.first, text, start.exact, false);
  const std::size_t folded = shared_start(start.first, text, start.folded, true);
  const bool narrower = exact < start.exact || folded < start.folded || text.size() < start.shortest;
  start.exact = std::min(start.exact, exact);
  start.folded = std::min(start.folded, folded);
  start.shortest = std::min(start.shortest, text.size());
  return narrower;
}

void take_root(SpilledSide& side, std::string_view path, const Entry& entry) {
  RootProxy& roots = side.roots;
  bool keep = false;
  if (side.root) {
    keep = !roots.failed && !under_root(path, roots.given);
    roots.failed = roots.failed || keep;
  } else if (!side.report->runs[entry.run].tree) {
    if (roots.runs.size() <= entry.run) roots.runs.resize(entry.run + 1);
    RunStart& run = roots.runs[entry.run];
    keep = narrows(run, path);
    const std::size_t slash = path.rfind('/');
    const std::size_t directory =
        slash != std::string_view::npos ? slash + 1 : (path.size() >= 2 && path[1] == ':' ? 2 : 0);
    keep = narrows(roots.directories, path.substr(0, directory)) || keep;
    if (!run.drive && path.size() >= 2 && path[1] == ':') keep = run.drive = true;
  }
  if (!keep) return;
  Entry kept = entry;
  kept.path = roots.entries.text.size();
  kept.path_length = static_cast<std::uint32_t>(path.size());
  kept.message = kept.path;
  kept.message_length = 0;
  roots.entries.text.append(path);
  roots.entries.entries.push_back(kept);
}

// The side's root: the length that find_roots gives the entries it decides by.
std::optional<std::string> side_root(SpilledSide& side, std::size_t& length) {
  Report& proxy = side.roots.entries;
  const Report& report = *side.report;
  proxy.runs = report.runs;
  proxy.case_insensitive = report.case_insensitive;
  proxy.fensumd = report.fensumd;
  proxy.tree = report.tree;
  proxy.checker = report.checker;
  return find_roots(proxy, side.root, &length);
}

}  // namespace

void take_entries(SpilledSide& side) {
  Report& report = *side.report;
  std::string record;
  for (std::size_t k = 0; k < report.entries.size(); ++k) {
    const Entry& entry = report.entries[k];
    std::string shown_path;
    std::string_view path = entry_path(report, entry);
    if (side.show_names) path = shown_path = shown(path);
    take_root(side, path, entry);
    ItemHead head = head_of(entry, static_cast<std::uint32_t>(report.taken + k));
    head.path_length = static_cast<std::uint32_t>(path.size());
    item_record(record, head, {}, path, entry_message(report, entry));
    spill_add(side.store, record);
  }
  let_go_of_entries(report);
}

void let_go_of_entries(Report& report) {
  report.taken += report.entries.size();
  // What the report held before is given back, not kept for the pieces to come.
  if (report.entries.capacity() > 4096) {
    std::vector<Entry>().swap(report.entries);
    std::string().swap(report.text);
  }
  report.entries.clear();
  report.text.clear();
}

namespace {

// One side's entries in key order, each record given its root and key as it is read: from the spill
// of the side, sorted by path, while its keys come in order (as they do where every root of the
// side is the same directory), else from a spill sorted by key.
struct KeyStream {
  Spill* spill = nullptr;
  std::size_t root = 0;  // the side's root: each path's is as much of it as the path has
  bool fold_keys = false, own_is_key = false;
  std::uint8_t side = 0;
  const Excludes* excludes = nullptr;  // matched without regard to case where fold_excludes
  bool fold_excludes = false;
  std::uint64_t excluded = 0;  // entries left out by the excludes, in the present reading
  bool by_path = true;         // the spill is sorted by path: keys are checked to come in order
  bool out_of_order = false;
  RecordSource source;  // where given, the records come from here, in tree order, not from spill
  std::string record, key, last_key;
};

// The item with its root and key, as a record in out; false, and counted, where the excludes
// leave it out.
bool keyed_record(KeyStream& stream, std::string_view record, std::string& key, std::string& out) {
  Item item = item_of(record);
  item.head.root = static_cast<std::uint32_t>(std::min<std::size_t>(stream.root, item.path.size()));
  // A directory that fensum-tree did not enter is one, for a pattern of directories.
  if (stream.excludes != nullptr && !stream.excludes->patterns.empty() &&
      excluded_path(*stream.excludes, item.path.substr(item.head.root), item.head.outcome == Outcome::left_out,
                    stream.fold_excludes)) {
    ++stream.excluded;
    return false;
  }
  item.head.own_is_key = stream.own_is_key;
  item.head.side = stream.side;
  key.assign(item.path.substr(item.head.root));
  if (stream.fold_keys)
    for (char& c : key) c = fold(c);
  item.head.key_length = static_cast<std::uint32_t>(key.size());
  item_record(out, item.head, key, item.path, item.message);
  return true;
}

bool stream_next(KeyStream& stream, std::string_view& out) {
  std::string_view raw;
  const auto next = [&] {
    if (!stream.source) return spill_next(*stream.spill, raw);
    const Next next = stream.source(raw);
    stream.out_of_order = next == Next::broken;
    return next == Next::record;
  };
  do {
    if (stream.out_of_order || !next()) return false;
    if (!stream.by_path) {
      out = raw;
      return true;
    }
  } while (!keyed_record(stream, raw, stream.key, stream.record));
  const auto order = stream.source ? compare_tree_order : compare_names;
  if (!stream.last_key.empty() && order(stream.key, stream.last_key) < 0) {
    stream.out_of_order = true;
    return false;
  }
  stream.last_key.swap(stream.key);
  out = stream.record;
  return true;
}

// The side's entries sorted by key, from its spill sorted by path.
void sort_by_key(KeyStream& stream, Spill& sorted, const MemoryBound& bound, const std::string& directory) {
  spill_start(sorted, bound.bytes / 6, item_before, directory);
  sorted.name_of = key_of;
  spill_rewind(*stream.spill, true);
  std::string_view raw;
  std::string key;
  stream.excluded = 0;
  while (spill_next(*stream.spill, raw))
    if (keyed_record(stream, raw, key, stream.record)) spill_add(sorted, stream.record);
  *stream.spill = Spill{};
  spill_rewind(sorted);
  stream.spill = &sorted;
  stream.by_path = false;
  stream.out_of_order = false;
}

// The unpaired files that no alias paired, judged as compare_reports judges them, through spills:
// renames, by contents; the rest are found on one side only.
bool by_shared_key(std::string_view x, std::string_view y) {
  const std::uint32_t length_x = field(x, 0), length_y = field(y, 0);
  if (const int order = x.substr(4, length_x).compare(y.substr(4, length_y)); order != 0) return order < 0;
  const Item a = item_of(x.substr(4 + length_x)), b = item_of(y.substr(4 + length_y));
  if (a.head.side != b.head.side) return a.head.side < b.head.side;
  return a.head.index < b.head.index;
}

std::string with_shared_key(std::string_view key, std::string_view record) {
  std::string out(4, '\0');
  const auto length = static_cast<std::uint32_t>(key.size());
  std::memcpy(out.data(), &length, sizeof length);
  return out.append(key).append(record);
}

std::string contents_key(const Item& item) {
  char bytes[14];
  std::memcpy(bytes, &item.head.size, 8);
  std::memcpy(bytes + 8, &item.head.crc32, 4);
  std::memcpy(bytes + 12, &item.head.crc16, 2);
  return std::string(bytes, sizeof bytes);
}

// Groups of records alike in their shared key, in order: each group's items, of A and of B.
template <typename OnGroup>
void for_each_group(Spill& sorted, const OnGroup& on_group) {
  spill_rewind(sorted);
  std::vector<std::string> group;
  std::string key;
  std::string_view record;
  const auto flush = [&] {
    if (group.empty()) return;
    std::vector<Item> sides[2];
    for (const std::string& member : group) {
      const Item item = item_of(std::string_view(member).substr(4 + field(member, 0)));
      sides[item.head.side].push_back(item);
    }
    on_group(sides[0], sides[1]);
    group.clear();
  };
  while (spill_next(sorted, record)) {
    const std::string_view shared = record.substr(4, field(record, 0));
    if (!group.empty() && shared != key) flush();
    key.assign(shared);
    group.emplace_back(record);
  }
  flush();
}

void judge_open_spilled(Pairing& pairing, const MemoryBound& bound, const std::string& directory) {
  Spill current = std::move(pairing.open);
  // A file whose size and CRCs exactly one file of each side has is renamed; empty files never are.
  Spill by_contents;
  spill_start(by_contents, bound.bytes / 16, by_shared_key, directory);
  spill_rewind(current, true);
  std::string_view record;
  const auto one_side = [&](const Item& item) {
    add_difference(pairing, Difference{item.head.side == 0 ? Verdict::only_a : Verdict::only_b}, item.key,
                   item.head.side == 0 ? &item : nullptr, item.head.side == 0 ? nullptr : &item);
  };
  while (spill_next(current, record)) {
    const Item item = item_of(record);
    if (item.head.outcome == Outcome::read && item.head.size > 0)
      spill_add(by_contents, with_shared_key(contents_key(item), record));
    else
      one_side(item);
  }
  current = Spill{};
  for_each_group(by_contents, [&](const std::vector<Item>& items_a, const std::vector<Item>& items_b) {
    if (items_a.size() == 1 && items_b.size() == 1) {
      const Item &x = items_a[0], &y = items_b[0];
      const bool stamp_differs = !same_stamp(x.head.stamp, y.head.stamp, pairing.options);
      add_difference(pairing, Difference{Verdict::renamed, NONE, NONE, stamp_differs && !pairing.options.ignore_stamps},
                     x.key, &x, &y);
      return;
    }
    for (const std::vector<Item>* side : {&items_a, &items_b})
      for (const Item& item : *side) one_side(item);
  });
}

GroupFile group_file_of(std::string_view record) {
  const Item item = item_of(record);
  return GroupFile{entry_of(item, 0), item.path, item.message, item.head.index, item.head.side};
}

// A group whose items pass what memory holds of one, judged through spills.
struct Widening {
  std::size_t held = 0, limit = 0;
  const std::string& directory;
  const GroupJudge& judge;
  WideGroup group;
  bool wide = false;
};

// Reads the next group's items of one side, those whose key is key, into the first of records
// (kept from group to group), or once they pass the limit, into the wide group; how many records
// hold.
std::size_t take_group(KeyStream& stream, bool& more, std::string_view& record, std::string_view key,
                       std::vector<std::string>& records, Widening& widening) {
  std::size_t count = 0;
  while (more && key_of(record) == key) {
    if (widening.wide) {
      add_to_wide_group(widening.group, widening.judge, record);
    } else {
      if (count == records.size()) records.emplace_back();
      records[count++].assign(record);
      widening.held += record.size() + sizeof(Item);
    }
    if (!widening.wide && widening.held > widening.limit) {
      widening.wide = true;
      start_wide_group(widening.group, widening.limit, widening.directory);
      for (std::size_t k = 0; k < count; ++k) add_to_wide_group(widening.group, widening.judge, records[k]);
      count = 0;
    }
    more = stream_next(stream, record);
  }
  return count;
}

// The unpaired files of reports blind to case, which may show files by their aliases: those pair
// first, the rest stay open.
void pair_open_aliases(Pairing& pairing, bool fold_keys, const MemoryBound& bound, const std::string& directory) {
  Spill left;
  spill_start(left, bound.bytes / 16, nullptr, directory);
  const AliasJudge judge{
      group_file_of, {pairing.reports[0], pairing.reports[1]}, fold_keys, bound.bytes / 32, directory};
  pair_open_by_alias(
      pairing.open, judge, [&](std::string_view a, std::string_view b) { pair_one(pairing, item_of(a), item_of(b)); },
      [&](std::string_view record) { spill_add(left, record); });
  pairing.open = std::move(left);
}

// Meets the two streams one key at a time, each key told to grouping where there is one; false
// where a stream's keys turned out of order. A group is held in memory up to a share of the bound.
// Those left unpaired, neither ambiguous nor left out, are kept open.
bool pair_streams(Pairing& pairing, KeyStream (&streams)[2], GroupingState* grouping, const MemoryBound& bound,
                  const std::string& directory) {
  const auto difference = [&pairing](const Difference& d, std::string_view a, std::string_view b) {
    const Item x = a.empty() ? Item{} : item_of(a), y = b.empty() ? Item{} : item_of(b);
    add_difference(pairing, d, a.empty() ? y.key : x.key, a.empty() ? nullptr : &x, b.empty() ? nullptr : &y);
  };
  std::uint64_t open[2] = {0, 0};  // of the present key, on each side
  const GroupSink sink{difference,
                       [&pairing, &open](std::string_view record) {
                         ++open[item_of(record).head.side];
                         spill_add(pairing.open, record);
                       },
                       [&pairing] { ++pairing.counts.same; }};
  const GroupJudge judge{
      group_file_of, {pairing.reports[0], pairing.reports[1]}, streams[0].fold_keys, &pairing.options, &sink};
  std::string_view record_a, record_b;
  bool more_a = stream_next(streams[0], record_a), more_b = stream_next(streams[1], record_b);
  Group group;
  std::string key;
  const auto order = streams[0].source ? compare_tree_order : compare_names;
  while (more_a || more_b) {
    const std::string_view key_a = more_a ? key_of(record_a) : std::string_view();
    const std::string_view key_b = more_b ? key_of(record_b) : std::string_view();
    key.assign(!more_b || (more_a && order(key_a, key_b) <= 0) ? key_a : key_b);
    Widening widening{0, bound.bytes / 32, directory, judge, {}, false};
    const std::size_t count_a = take_group(streams[0], more_a, record_a, key, group.records_a, widening);
    const std::size_t count_b = take_group(streams[1], more_b, record_b, key, group.records_b, widening);
    if (streams[0].out_of_order || streams[1].out_of_order) return false;
    open[0] = open[1] = 0;
    GroupStanding standing;
    if (widening.wide) {
      for (std::size_t k = 0; k < count_a; ++k) add_to_wide_group(widening.group, judge, group.records_a[k]);
      standing = judge_wide_group(widening.group, judge);
    } else {
      group.a.clear();
      group.b.clear();
      for (std::size_t k = 0; k < count_a; ++k) group.a.push_back(item_of(group.records_a[k]));
      for (std::size_t k = 0; k < count_b; ++k) group.b.push_back(item_of(group.records_b[k]));
      // The common group, one file of each side under the key (no directory left out), pairs at once.
      if (count_a == 1 && count_b == 1 && group.a[0].head.outcome != Outcome::left_out &&
          group.b[0].head.outcome != Outcome::left_out) {
        pair_one(pairing, group.a[0], group.b[0]);
        for (int s = 0; s < 2; ++s) {
          standing.live[s] = 1;
          standing.unread[s] = (s == 0 ? group.a : group.b)[0].head.outcome != Outcome::read;
        }
      } else {
        standing =
            judge_group(judge, std::span(group.records_a).first(count_a), std::span(group.records_b).first(count_b));
      }
    }
    if (grouping)
      group_key(*grouping, key, KeyFiles{standing.live[0], open[0], standing.unread[0]},
                KeyFiles{standing.live[1], open[1], standing.unread[1]});
  }
  return !streams[0].out_of_order && !streams[1].out_of_order;
}

}  // namespace

BoundedResult compare_spilled(SpilledSide& a, SpilledSide& b, const CompareOptions& asked, const MemoryBound& bound,
                              const std::string& directory, const std::function<void(const Counts&)>& counted,
                              const DifferenceSink& sink, InStep* in_step) {
  // The pairing judges file by file; whole directories are found from what it passed over.
  CompareOptions options = asked;
  options.directories = false;
  BoundedResult result;
  for (SpilledSide* side : {&a, &b}) {
    if (in_step) break;
    if (!side->spilling) start_spilling(*side, bound, directory);
    take_entries(*side);
  }
  // The roots, from what each run's paths share.
  SpilledSide* sides[2] = {&a, &b};
  std::size_t roots[2] = {0, 0};
  for (int s = 0; s < 2 && in_step; ++s) roots[s] = in_step->roots[s];
  for (int s = 0; s < 2 && !in_step; ++s)
    if (auto problem = side_root(*sides[s], roots[s])) {
      result.problem = std::move(problem);
      result.problem_side = s == 0 ? 'A' : 'B';
      return result;
    }
  const bool fold_keys = keys_folded(*a.report, *b.report);
  KeyStream streams[2];
  Spill sorted[2];
  for (int s = 0; s < 2; ++s) {
    streams[s].spill = &sides[s]->store;
    if (in_step) streams[s].source = std::move(in_step->sources[s]);
    streams[s].root = roots[s];
    streams[s].fold_keys = fold_keys;
    streams[s].own_is_key = sides[s]->report->case_insensitive || !fold_keys;
    streams[s].side = static_cast<std::uint8_t>(s);
    streams[s].excludes = sides[s]->excludes;
    streams[s].fold_excludes = fold_keys || sides[s]->report->case_insensitive;
  }
  // The two sorted streams, met one key at a time; where a side's keys do not follow its paths'
  // order, it is sorted by key and the meeting starts again.
  Pairing pairing{options, {a.report, b.report}, {}, {}, {}};
  DirectoryGrouping grouping;
  for (;;) {
    if (asked.directories) grouping = start_grouping(bound, directory);
    pairing.counts = {};
    spill_start(pairing.open, bound.bytes / 16, nullptr, directory);
    spill_start(pairing.differences, bound.bytes / 16, difference_record_before, directory);
    for (KeyStream& stream : streams) {
      if (stream.source) continue;
      spill_rewind(*stream.spill);
      stream.last_key.clear();
      if (stream.by_path) stream.excluded = 0;
    }
    if (pair_streams(pairing, streams, grouping.get(), bound, directory)) break;
    // Records that come as they are made cannot be read again: the comparison is made another way.
    if (in_step) {
      result.out_of_order = true;
      return result;
    }
    for (int s = 0; s < 2; ++s)
      if (streams[s].out_of_order) sort_by_key(streams[s], sorted[s], bound, directory);
  }
  for (KeyStream& stream : streams)
    if (!stream.source) *stream.spill = Spill{};
  if (grouping) end_keys(*grouping);
  if (a.report->case_insensitive || b.report->case_insensitive) pair_open_aliases(pairing, fold_keys, bound, directory);
  judge_open_spilled(pairing, bound, directory);
  result.counts = pairing.counts;
  if (in_step && in_step->ready && !in_step->ready()) {
    result.stopped = true;
    return result;
  }
  result.counts.excluded = a.report->excluded + b.report->excluded + streams[0].excluded + streams[1].excluded;
  counted(result.counts);

  std::string_view record;
  // Each directory is judged once all its differences are known, in a pass of its own.
  if (grouping) {
    spill_rewind(pairing.differences);
    while (spill_next(pairing.differences, record)) note_difference(*grouping, listed_difference(record));
    end_differences(*grouping);
  }
  spill_rewind(pairing.differences);
  Report one_a, one_b;
  StampHours hours;
  while (spill_next(pairing.differences, record)) {
    const DifferenceView view = difference_of(record);
    Difference d = view.head.difference;
    if (grouping) {
      const std::optional<Difference> placed = placed_difference(*grouping, listed_difference(record));
      if (!placed) continue;
      d = *placed;
    }
    one_a.entries.clear();
    one_a.text.clear();
    one_b.entries.clear();
    one_b.text.clear();
    if (!view.a.empty()) {
      add_item(one_a, item_of(view.a));
      d.a = 0;
    }
    if (!view.b.empty()) {
      add_item(one_b, item_of(view.b));
      d.b = 0;
    }
    if (d.verdict == Verdict::stamp)
      take_stamp_hours(hours, one_a.entries[0].stamp, one_b.entries[0].stamp,
                       a.report->rounded_stamps || b.report->rounded_stamps, options);
    sink(d, one_a, one_b);
  }
  result.stamp_hours = stamp_hours_of(hours, options);
  return result;
}
