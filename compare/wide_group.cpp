#include "compare/wide_group.h"

#include <cstring>
#include <optional>

namespace {

// A file as a record of the group's spill: the length of its path below the root, its side, its
// place, that path, then the owner's record.
constexpr std::size_t HEAD = 4 + 1 + 4;

std::uint32_t u32_at(std::string_view record, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, record.data() + at, sizeof value);
  return value;
}

void put_u32(std::string& out, std::uint32_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

std::string_view spelling_of(std::string_view record) { return record.substr(HEAD, u32_at(record, 0)); }
std::string_view owned(std::string_view record) { return record.substr(HEAD + u32_at(record, 0)); }

bool spelling_before(std::string_view x, std::string_view y) {
  if (const int order = spelling_of(x).compare(spelling_of(y)); order != 0) return order < 0;
  if (x[4] != y[4]) return x[4] < y[4];
  return u32_at(x, 5) < u32_at(y, 5);
}

// A file left after the files spelt alike paired: its place, how many files its path shows, then
// the owner's record.
bool place_before(std::string_view x, std::string_view y) { return u32_at(x, 0) < u32_at(y, 0); }

struct Shown {
  std::string record;  // the owner's
  std::uint32_t shown = 0;
};

struct Judging {
  WideGroup& group;
  const Report* reports[2];
  const CompareOptions& options;
  const WideGroupSink& sink;
  Spill left[2];  // of each side, the files that pair by key in their reports' order
};

void tell(const Judging& judging, Verdict verdict, std::string_view a, std::string_view b, std::uint32_t shown_a = 0,
          std::uint32_t shown_b = 0, bool stamp_differs = false) {
  Difference d{verdict, NO_ENTRY, NO_ENTRY, stamp_differs};
  d.shown_a = shown_a;
  d.shown_b = shown_b;
  judging.sink.difference(d, a, b);
}

// A file that pairs with none of the other side.
void judge_alone(const Judging& judging, int side, const Shown& file) {
  const GroupFile x = judging.group.file_of(file.record);
  const std::string_view a = side == 0 ? std::string_view(file.record) : std::string_view();
  const std::string_view b = side == 0 ? std::string_view() : std::string_view(file.record);
  if (file.shown > 1)
    tell(judging, Verdict::ambiguous, a, b, side == 0 ? file.shown : 0, side == 0 ? 0 : file.shown);
  else if (x.entry.outcome == Outcome::left_out)
    tell(judging, Verdict::left_out, a, b);
  else
    judging.sink.unpaired(file.record);
}

void judge_pair(const Judging& judging, const Shown& a, const Shown& b) {
  const GroupFile x = judging.group.file_of(a.record), y = judging.group.file_of(b.record);
  if (a.shown > 1 || b.shown > 1) {
    tell(judging, Verdict::ambiguous, a.record, b.record, a.shown, b.shown);
    return;
  }
  if (x.entry.outcome == Outcome::left_out || y.entry.outcome == Outcome::left_out) {
    if (!left_out_alike(x.entry, x.message, y.entry, y.message)) tell(judging, Verdict::left_out, a.record, b.record);
    return;
  }
  if (const std::optional<Verdict> verdict = pair_verdict(x.entry, y.entry, judging.options))
    tell(judging, *verdict, a.record, b.record, 0, 0, *verdict == Verdict::stamp);
  else
    judging.sink.same();
}

// A member of an archive whose path would leave its root pairs with nothing.
bool pairable(const GroupFile& file) { return file.entry.outcome != Outcome::outside; }

void leave(Judging& judging, int side, const Shown& file) {
  std::string record;
  put_u32(record, judging.group.file_of(file.record).index);
  put_u32(record, file.shown);
  spill_add(judging.left[side], record.append(file.record));
}

Shown shown_of(std::string_view record) { return Shown{std::string(record.substr(8)), u32_at(record, 4)}; }

}  // namespace

void start_wide_group(WideGroup& group, std::size_t bound, const std::string& directory, GroupFileOf file_of) {
  group.file_of = file_of;
  group.bound = bound;
  group.directory = directory;
  spill_start(group.files, bound, spelling_before, directory);
}

void add_to_wide_group(WideGroup& group, std::string_view record) {
  const GroupFile file = group.file_of(record);
  const std::string_view spelling = file.path.substr(file.entry.root);
  std::string out;
  out.reserve(HEAD + spelling.size() + record.size());
  put_u32(out, static_cast<std::uint32_t>(spelling.size()));
  out += static_cast<char>(file.side);
  put_u32(out, file.index);
  out.append(spelling).append(record);
  spill_add(group.files, out);
}

void judge_wide_group(WideGroup& group, const Report& a, const Report& b, bool fold_keys, const CompareOptions& options,
                      const WideGroupSink& sink) {
  Judging judging{group, {&a, &b}, options, sink, {}};
  for (Spill& left : judging.left) spill_start(left, group.bound / 2, place_before, group.directory);
  // The files of one spelling on each side, in their reports' order: the last is the one that counts,
  // showing as many files of its run as the path was seen to.
  Shown last[2];
  bool seen[2] = {false, false};
  std::string spelling;
  const auto spelt = [&] {
    const bool pairs = fold_keys && seen[0] && seen[1] && pairable(group.file_of(last[0].record)) &&
                       pairable(group.file_of(last[1].record));
    if (pairs) {
      judge_pair(judging, last[0], last[1]);
    } else {
      for (int s = 0; s < 2; ++s) {
        if (!seen[s]) continue;
        if (pairable(group.file_of(last[s].record)))
          leave(judging, s, last[s]);
        else
          judge_alone(judging, s, last[s]);
      }
    }
    seen[0] = seen[1] = false;
  };
  spill_rewind(group.files);
  std::string_view record;
  while (spill_next(group.files, record)) {
    if ((seen[0] || seen[1]) && spelling_of(record) != spelling) spelt();
    spelling.assign(spelling_of(record));
    const std::string_view own = owned(record);
    const int s = static_cast<unsigned char>(record[4]);
    if (seen[s]) {
      const GroupFile before = group.file_of(last[s].record), file = group.file_of(own);
      last[s].shown = shown_again(*judging.reports[s], before.entry, last[s].shown, file.entry, file.path);
    } else {
      last[s].shown = 1;
    }
    last[s].record.assign(own);
    seen[s] = true;
  }
  if (seen[0] || seen[1]) spelt();
  group.files = Spill{};

  // The rest pair by key: each side's in their reports' order, one with one.
  std::string_view x, y;
  spill_rewind(judging.left[0]);
  spill_rewind(judging.left[1]);
  bool more_a = spill_next(judging.left[0], x), more_b = spill_next(judging.left[1], y);
  for (; more_a && more_b; more_a = spill_next(judging.left[0], x), more_b = spill_next(judging.left[1], y))
    judge_pair(judging, shown_of(x), shown_of(y));
  for (; more_a; more_a = spill_next(judging.left[0], x)) judge_alone(judging, 0, shown_of(x));
  for (; more_b; more_b = spill_next(judging.left[1], y)) judge_alone(judging, 1, shown_of(y));
}
