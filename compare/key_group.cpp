#include "compare/key_group.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "compare/record_fields.h"

namespace {

// A file that counts on its side (the last of its spelling), with how many files its path shows.
struct Shown {
  std::string record;  // the owner's
  std::uint32_t shown = 0, index = 0;
};

void tell(const GroupJudge& judge, Verdict verdict, std::string_view a, std::string_view b, std::uint32_t shown_a = 0,
          std::uint32_t shown_b = 0, bool stamp_differs = false) {
  Difference d{verdict, NO_ENTRY, NO_ENTRY, stamp_differs};
  d.shown_a = shown_a;
  d.shown_b = shown_b;
  judge.sink->difference(d, a, b);
}

// A file that pairs with none of the other side.
void judge_alone(const GroupJudge& judge, int side, const Shown& file) {
  const GroupFile x = judge.file_of(file.record);
  const std::string_view a = side == 0 ? std::string_view(file.record) : std::string_view();
  const std::string_view b = side == 0 ? std::string_view() : std::string_view(file.record);
  if (file.shown > 1)
    tell(judge, Verdict::ambiguous, a, b, side == 0 ? file.shown : 0, side == 0 ? 0 : file.shown);
  else if (x.entry.outcome == Outcome::left_out)
    tell(judge, Verdict::left_out, a, b);
  else
    judge.sink->unpaired(file.record);
}

void judge_pair(const GroupJudge& judge, const Shown& a, const Shown& b) {
  const GroupFile x = judge.file_of(a.record), y = judge.file_of(b.record);
  if (a.shown > 1 || b.shown > 1) {
    tell(judge, Verdict::ambiguous, a.record, b.record, a.shown, b.shown);
    return;
  }
  if (x.entry.outcome == Outcome::left_out || y.entry.outcome == Outcome::left_out) {
    if (!left_out_alike(x.entry, x.message, y.entry, y.message)) tell(judge, Verdict::left_out, a.record, b.record);
    return;
  }
  if (const std::optional<Verdict> verdict = pair_verdict(x.entry, y.entry, *judge.options))
    tell(judge, *verdict, a.record, b.record, 0, 0, *verdict == Verdict::stamp);
  else
    judge.sink->same();
}

// A member of an archive whose path would leave its root pairs with nothing.
bool pairable(const GroupFile& file) { return file.entry.outcome != Outcome::outside; }

// The files of one spelling on each side, given in their reports' order: the last is the one that
// counts, showing as many files of its run as the path was seen to. Where keys are folded, the two
// pair; else (and where one has none) each is left to pair by key, through leave.
struct Spellings {
  const GroupJudge& judge;
  const std::function<void(int, const Shown&)>& leave;
  Shown last[2];
  bool seen[2] = {false, false};
  std::string spelling;
  GroupStanding standing;
};

void end_spelling(Spellings& s) {
  const GroupJudge& judge = s.judge;
  for (int side = 0; side < 2; ++side)
    if (s.seen[side]) {
      ++s.standing.live[side];
      s.standing.unread[side] =
          s.standing.unread[side] || judge.file_of(s.last[side].record).entry.outcome != Outcome::read;
    }
  if (judge.fold_keys && s.seen[0] && s.seen[1] && pairable(judge.file_of(s.last[0].record)) &&
      pairable(judge.file_of(s.last[1].record))) {
    judge_pair(judge, s.last[0], s.last[1]);
  } else {
    for (int side = 0; side < 2; ++side) {
      if (!s.seen[side]) continue;
      if (pairable(judge.file_of(s.last[side].record)))
        s.leave(side, s.last[side]);
      else
        judge_alone(judge, side, s.last[side]);
    }
  }
  s.seen[0] = s.seen[1] = false;
}

void take_spelt(Spellings& s, std::string_view spelling, int side, std::string_view record) {
  if ((s.seen[0] || s.seen[1]) && spelling != s.spelling) end_spelling(s);
  s.spelling.assign(spelling);
  Shown& last = s.last[side];
  const GroupFile file = s.judge.file_of(record);
  if (s.seen[side]) {
    const GroupFile before = s.judge.file_of(last.record);
    last.shown = shown_again(*s.judge.reports[side], before.entry, last.shown, file.entry, file.path);
  } else {
    last.shown = 1;
  }
  last.record.assign(record);
  last.index = file.index;
  s.seen[side] = true;
}

// The files left of each side pair one with one in their reports' order; next gives a side's next.
void pair_left(const GroupJudge& judge, const std::function<bool(int, Shown&)>& next) {
  Shown x, y;
  bool more_a = next(0, x), more_b = next(1, y);
  for (; more_a && more_b; more_a = next(0, x), more_b = next(1, y)) judge_pair(judge, x, y);
  for (; more_a; more_a = next(0, x)) judge_alone(judge, 0, x);
  for (; more_b; more_b = next(1, y)) judge_alone(judge, 1, y);
}

// A file as a record of the wide group's spill: the length of its path below the root, its side,
// its place, that path, then the owner's record.
constexpr std::size_t HEAD = 4 + 1 + 4;

std::string_view spelling_of(std::string_view record) { return record.substr(HEAD, read_u32(record, 0)); }
std::string_view owned(std::string_view record) { return record.substr(HEAD + read_u32(record, 0)); }

bool spelling_before(std::string_view x, std::string_view y) {
  if (const int order = spelling_of(x).compare(spelling_of(y)); order != 0) return order < 0;
  if (x[4] != y[4]) return x[4] < y[4];
  return read_u32(x, 5) < read_u32(y, 5);
}

// A file left to pair by key, as a record: its place, how many files its path shows, then the
// owner's record.
bool place_before(std::string_view x, std::string_view y) { return read_u32(x, 0) < read_u32(y, 0); }

}  // namespace

GroupStanding judge_group(const GroupJudge& judge, std::span<const std::string> records_a,
                          std::span<const std::string> records_b) {
  struct Held {
    std::string_view spelling, record;
    std::uint32_t index;
    int side;
  };
  std::vector<Held> files;
  files.reserve(records_a.size() + records_b.size());
  for (int side = 0; side < 2; ++side)
    for (const std::string& record : side == 0 ? records_a : records_b) {
      const GroupFile file = judge.file_of(record);
      files.push_back(Held{file.path.substr(file.entry.root), record, file.index, side});
    }
  std::sort(files.begin(), files.end(), [](const Held& x, const Held& y) {
    if (const int order = x.spelling.compare(y.spelling); order != 0) return order < 0;
    return x.side != y.side ? x.side < y.side : x.index < y.index;
  });
  std::vector<Shown> left[2];
  const std::function<void(int, const Shown&)> leave = [&left](int side, const Shown& file) {
    left[side].push_back(file);
  };
  Spellings spellings{judge, leave, {}, {false, false}, {}, {}};
  for (const Held& file : files) take_spelt(spellings, file.spelling, file.side, file.record);
  if (spellings.seen[0] || spellings.seen[1]) end_spelling(spellings);
  std::size_t at[2] = {0, 0};
  for (std::vector<Shown>& side : left)
    std::sort(side.begin(), side.end(), [](const Shown& x, const Shown& y) { return x.index < y.index; });
  pair_left(judge, [&](int side, Shown& out) {
    if (at[side] == left[side].size()) return false;
    out = std::move(left[side][at[side]++]);
    return true;
  });
  return spellings.standing;
}

void start_wide_group(WideGroup& group, std::size_t bound, const std::string& directory) {
  group.bound = bound;
  group.directory = directory;
  spill_start(group.files, bound, spelling_before, directory);
}

void add_to_wide_group(WideGroup& group, const GroupJudge& judge, std::string_view record) {
  const GroupFile file = judge.file_of(record);
  const std::string_view spelling = file.path.substr(file.entry.root);
  std::string out;
  out.reserve(HEAD + spelling.size() + record.size());
  append_u32(out, static_cast<std::uint32_t>(spelling.size()));
  out += static_cast<char>(file.side);
  append_u32(out, file.index);
  out.append(spelling).append(record);
  spill_add(group.files, out);
}

GroupStanding judge_wide_group(WideGroup& group, const GroupJudge& judge) {
  Spill left[2];
  for (Spill& side : left) spill_start(side, group.bound / 2, place_before, group.directory);
  std::string record;
  const std::function<void(int, const Shown&)> leave = [&](int side, const Shown& file) {
    record.clear();
    append_u32(record, file.index);
    append_u32(record, file.shown);
    spill_add(left[side], record.append(file.record));
  };
  Spellings spellings{judge, leave, {}, {false, false}, {}, {}};
  spill_rewind(group.files);
  std::string_view file;
  while (spill_next(group.files, file))
    take_spelt(spellings, spelling_of(file), static_cast<unsigned char>(file[4]), owned(file));
  if (spellings.seen[0] || spellings.seen[1]) end_spelling(spellings);
  group.files = Spill{};

  for (Spill& side : left) spill_rewind(side);
  pair_left(judge, [&](int side, Shown& out) {
    std::string_view next;
    if (!spill_next(left[side], next)) return false;
    out.index = read_u32(next, 0);
    out.shown = read_u32(next, 4);
    out.record.assign(next.substr(8));
    return true;
  });
  return spellings.standing;
}
