#include "compare/pairing.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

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
// force, where they all lie apart by the same (never 0); a DOS stamp of an archive 2 seconds off.
std::optional<int> stamp_hours(const std::vector<std::pair<std::string_view, Difference>>& found, const Report& a,
                               const Report& b, const CompareOptions& options) {
  std::optional<std::int64_t> hours;
  for (const auto& [key, d] : found) {
    if (d.verdict != Verdict::stamp) continue;
    const Entry &x = a.entries[d.a], &y = b.entries[d.b];
    const auto from = stamp_seconds(x.stamp), to = stamp_seconds(y.stamp);
    if (!from || !to) return std::nullopt;
    const std::int64_t apart = *to - *from - std::int64_t{options.stamp_offset_hours} * 3600;
    const std::int64_t slack = a.rounded_stamps || b.rounded_stamps ? 2 : 0;
    const std::int64_t whole = (apart + (apart < 0 ? -1800 : 1800)) / 3600;
    if (whole == 0 || apart - whole * 3600 > slack || whole * 3600 - apart > slack) return std::nullopt;
    if (hours && *hours != whole) return std::nullopt;
    hours = whole;
  }
  if (!hours || options.stamp_offset_hours + *hours > 26 || options.stamp_offset_hours + *hours < -26)
    return std::nullopt;
  return static_cast<int>(*hours);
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
bool one_file(const Report& report, const Entry& x, const Entry& y) {
  if (x.part == y.part || !alike(x, y)) return false;
  const std::string_view path = entry_path(report, y);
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
  const bool own_keys = report.case_insensitive || !fold_keys;
  auto own_key = [&](std::uint32_t i) { return own_keys ? side.keys[i] : below_root(report, report.entries[i]); };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view key = own_key(i);
    const std::uint32_t hash = key_hash(key);
    std::uint64_t& slot = key_slot(seen, key, hash, own_key);
    if (slot != 0) {
      const std::uint32_t earlier = slot_entry(slot);
      side.live[earlier] = false;
      // A later run replaces an earlier one's block only where a '?' in the path cannot stand for
      // another name.
      const Entry &before = report.entries[earlier], &entry = report.entries[i];
      if (before.run == entry.run || key.find('?') != std::string_view::npos)
        side.shown[i] = side.shown[earlier] + (side.shown[earlier] == 1 && one_file(report, before, entry) ? 0 : 1);
    }
    slot = slot_value(hash, i);
  }
}

bool readable(const Side& side, std::uint32_t i) { return side.report->entries[i].outcome == Outcome::read; }
bool ambiguous(const Side& side, std::uint32_t i) { return side.shown[i] > 1; }

// The name as its report spelt it has the form of an alias.
bool alias_named(const Side& side, std::uint32_t i) {
  const std::string_view path = entry_path(*side.report, side.report->entries[i]);
  return looks_like_alias(path.substr(path.rfind('/') + 1));
}

std::string_view last_component(std::string_view key) { return key.substr(key.rfind('/') + 1); }

// The extension as an 8.3 alias keeps it: its first three characters other than blanks, folded.
std::string alias_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  std::string out;
  if (dot == std::string_view::npos) return out;
  for (char c : name.substr(dot + 1)) {
    if (c == ' ') continue;
    if (out.size() == 3) break;
    out += fold(c);
  }
  return out;
}

// Where fensumd showed an alias, its file pairs with a long name of the other side in the same
// directory whose extension the alias keeps and whose size and CRCs are the same.
std::string alias_key(const Side& side, std::uint32_t i, bool fold_keys) {
  const Entry& entry = side.report->entries[i];
  const std::string_view key = side.keys[i];
  const std::string_view name = last_component(key);
  std::string out = fold_keys ? std::string(key.substr(0, key.size() - name.size()))
                              : folded(key.substr(0, key.size() - name.size()));
  out += '\0';
  out += alias_extension(name);
  out += '\0';
  out += std::to_string(entry.size) + ' ' + std::to_string(entry.crc16) + ' ' + std::to_string(entry.crc32);
  return out;
}

void pair_aliases(Side& alias_side, Side& long_side, bool fold_keys) {
  if (!alias_side.report->fensumd) return;
  std::unordered_map<std::string, std::vector<std::uint32_t>, SeededHash> longs;
  auto open = [](const Side& side, std::uint32_t i) {
    return side.live[i] && side.partner[i] == NONE && readable(side, i) && !ambiguous(side, i);
  };
  bool any = false;
  for (std::uint32_t i = 0; i < alias_side.keys.size(); ++i)
    any = any || (open(alias_side, i) && alias_named(alias_side, i));
  if (!any) return;
  for (std::uint32_t i = static_cast<std::uint32_t>(long_side.keys.size()); i-- > 0;)
    if (open(long_side, i) && !alias_named(long_side, i)) longs[alias_key(long_side, i, fold_keys)].push_back(i);
  for (std::uint32_t i = 0; i < alias_side.keys.size(); ++i) {
    if (!open(alias_side, i) || !alias_named(alias_side, i)) continue;
    const auto it = longs.find(alias_key(alias_side, i, fold_keys));
    if (it == longs.end() || it->second.empty()) continue;
    const std::uint32_t j = it->second.back();
    it->second.pop_back();
    alias_side.partner[i] = j;
    long_side.partner[j] = i;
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

// Two directories left out alike: their lines say the same up to the path.
bool same_left_out(const Report& a, const Entry& x, const Report& b, const Entry& y) {
  if (x.outcome != Outcome::left_out || y.outcome != Outcome::left_out) return false;
  const std::string_view line_a = entry_message(a, x), line_b = entry_message(b, y);
  return line_a.substr(0, line_a.find("... ")) == line_b.substr(0, line_b.find("... "));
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

std::optional<std::string> find_roots(Report& report, std::optional<std::string_view> given) {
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
    return std::nullopt;
  }
  // Every run reported places of the tree: a checker's run the directory it ran in (or as far up as
  // its paths reach, for a specification such as ../x/*) or its specifications' directories, a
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
  const auto x = stamp_seconds(a), y = stamp_seconds(b);
  // A cleared stamp names no time: it is the same as itself, under any offset, and nothing else.
  if (!x || !y) return a == b;
  const std::int64_t apart = *y - *x - std::int64_t{options.stamp_offset_hours} * 3600;
  // A DOS stamp that its archiver rounded to the next 2 seconds, where a file's is rounded down.
  const std::int64_t slack = coarse ? 2 : 0;
  const auto near = [&](std::int64_t target) { return apart >= target - slack && apart <= target + slack; };
  return near(0) || (options.summer_time && (near(3600) || near(-3600)));
}

bool looks_like_alias(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3 || base.find('~') == std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool keys_fold(const Report& a, const Report& b) {
  // A checker's report shows typed directories upper-cased, fensum-tree's as spelt: paired with
  // each other, paths pair without regard to case, files spelt alike first.
  return a.case_insensitive || b.case_insensitive || (a.tree && b.checker) || (a.checker && b.tree);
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
  const bool fold_keys = keys_fold(a, b);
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

  pair_aliases(side_a, side_b, fold_keys);
  pair_aliases(side_b, side_a, fold_keys);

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

  // In the programs' name order (a key folded to lower case sorts as its upper case would).
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
    const int order = compare_names(x.first, y.first);
    return order != 0 ? order < 0 : x.second.verdict < y.second.verdict;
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

int comparison_status(const Comparison& comparison, const CompareOptions& options) {
  const Counts& c = comparison.counts;
  const bool differ = c.contents || (c.only_a && !options.ignore_only_a) || (c.only_b && !options.ignore_only_b) ||
                      c.renamed || c.unreadable || c.ambiguous || c.left_out || (options.stamps_count && c.stamp);
  return differ ? 1 : 0;
}
