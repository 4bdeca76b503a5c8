#include "compare/tree_order.h"

#include "text/names.h"

int compare_tree_order(std::string_view x, std::string_view y) {
  for (;;) {
    const std::size_t slash_x = x.find('/'), slash_y = y.find('/');
    if (const int order = compare_names(x.substr(0, slash_x), y.substr(0, slash_y)); order != 0) return order;
    const bool last_x = slash_x == std::string_view::npos, last_y = slash_y == std::string_view::npos;
    if (last_x || last_y) return last_x == last_y ? 0 : last_x ? -1 : 1;
    x.remove_prefix(slash_x + 1);
    y.remove_prefix(slash_y + 1);
  }
}

namespace {

// Hands on the level's files whose names go before name (all of them where name is empty).
void hand_on(TreeOrdering::Level& level, std::string_view name, bool all, const RecordOut& out) {
  while (level.next < level.files.size() && (all || compare_names(level.files[level.next].name, name) <= 0))
    out(level.files[level.next++].record);
  if (level.next == level.files.size()) {
    level.files.clear();
    level.next = 0;
  }
}

void leave_level(TreeOrdering& ordering, const RecordOut& out) {
  hand_on(ordering.levels.back(), {}, true, out);
  ordering.levels.pop_back();
}

}  // namespace

void order_record(TreeOrdering& ordering, std::string_view key, bool directory, std::string_view record,
                  const RecordOut& out) {
  std::vector<TreeOrdering::Level>& levels = ordering.levels;
  if (key.empty()) {
    // The root's own record (it could not be read): nothing lies before it.
    while (levels.size() > 1) leave_level(ordering, out);
    out(record);
    return;
  }
  // The directories the record lies in, as far as the walk is still in them; it has left the rest.
  std::size_t depth = 0, at = 0;
  const std::size_t last_slash = key.rfind('/');
  const std::string_view parents =
      last_slash == std::string_view::npos ? std::string_view() : key.substr(0, last_slash);
  const auto next_name = [&](std::size_t from) {
    const std::size_t slash = parents.find('/', from);
    return parents.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
  };
  while (at < parents.size() && depth + 1 < levels.size() && levels[depth + 1].name == next_name(at)) {
    at += levels[depth + 1].name.size() + 1;
    ++depth;
  }
  while (levels.size() > depth + 1) leave_level(ordering, out);
  // The walk went down into the rest: their parents' files up to them go first.
  while (at < parents.size()) {
    const std::string_view name = next_name(at);
    hand_on(levels.back(), name, false, out);
    levels.emplace_back().name = std::string(name);
    at += name.size() + 1;
  }
  const std::string_view name = last_slash == std::string_view::npos ? key : key.substr(last_slash + 1);
  if (directory) {
    hand_on(levels.back(), name, false, out);
    out(record);
  } else {
    levels.back().files.push_back(TreeOrdering::Held{std::string(name), std::string(record)});
  }
}

void end_ordering(TreeOrdering& ordering, const RecordOut& out) {
  while (ordering.levels.size() > 1) leave_level(ordering, out);
  hand_on(ordering.levels.back(), {}, true, out);
}
