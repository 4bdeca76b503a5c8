#include "int21/directory.h"

#include <algorithm>
#include <mutex>

#include "int21/short_names.h"
#include "text/names.h"

namespace dos {

namespace {

// Views of the directories a run looked at lately, by their identity, so that a changed directory
// or a new one on a reused inode is not taken for the old; the oldest goes first.
struct KeptView {
  host::Identity identity;
  std::shared_ptr<const DirectoryView> view;
};
constexpr std::size_t KEPT_VIEWS = 16;
std::vector<KeptView> kept_views;
std::mutex kept_views_lock;  // the search and the opens of files read ahead share them

std::string upper_of(std::string_view text) {
  std::string out(text);
  ascii_upper_in_place(out);
  return out;
}

// Orders as compare_names does, without its tie in byte order: the names equal to one another
// without regard to case are one run of a sorted listing.
bool before_ignoring_case(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii_upper(a[i]));
    const auto y = static_cast<unsigned char>(ascii_upper(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

host::Error refresh_view(const host::Directory& directory, std::vector<std::string> host_names,
                         std::shared_ptr<const DirectoryView>& view) {
  host::Identity identity;
  if (const host::Error error = host::directory_identity(directory, identity); error != host::Error::none) return error;
  auto made = std::make_shared<DirectoryView>();
  made->host_names = std::move(host_names);
  made->short_names = short_names(made->host_names);
  for (std::size_t i = 0; i < made->short_names.size(); ++i)
    if (!made->short_names[i].empty()) made->by_short_name.emplace(made->short_names[i], i);
  const std::lock_guard lock(kept_views_lock);
  std::erase_if(kept_views, [&](const KeptView& kept) {
    return kept.identity.device == identity.device && kept.identity.inode == identity.inode;
  });
  if (kept_views.size() == KEPT_VIEWS) kept_views.erase(kept_views.begin());
  kept_views.push_back(KeptView{identity, made});
  view = std::move(made);
  return host::Error::none;
}

namespace {

host::Error fresh_view(const host::Directory& directory, std::shared_ptr<const DirectoryView>& view) {
  std::vector<std::string> names;
  if (const host::Error error = host::list_names(directory, names); error != host::Error::none) return error;
  return refresh_view(directory, std::move(names), view);
}

}  // namespace

host::Error view_of(const host::Directory& directory, std::shared_ptr<const DirectoryView>& view) {
  host::Identity identity;
  if (const host::Error error = host::directory_identity(directory, identity); error != host::Error::none) return error;
  {
    const std::lock_guard lock(kept_views_lock);
    for (const KeptView& kept : kept_views) {
      if (kept.identity == identity) {
        view = kept.view;
        return host::Error::none;
      }
    }
  }
  return fresh_view(directory, view);
}

namespace {

// The host names that name is spelt as in directory, best first: the entry whose 8.3 name it is,
// then those equal to it without regard to case.
std::vector<std::string> spellings_of(const host::Directory& directory, std::string_view name) {
  std::vector<std::string> names;
  std::shared_ptr<const DirectoryView> view;
  for (int attempt = 0; attempt < 2 && names.empty(); ++attempt) {
    // A miss in a kept view may be a change its times did not show: look once more, afresh.
    if ((attempt == 0 ? view_of(directory, view) : fresh_view(directory, view)) != host::Error::none) break;
    if (const auto it = view->by_short_name.find(upper_of(name)); it != view->by_short_name.end())
      names.push_back(view->host_names[it->second]);
    // A search over the sorted names, not a pass over them all: a run opens every match this way.
    const auto [first, last] =
        std::equal_range(view->host_names.begin(), view->host_names.end(), name, before_ignoring_case);
    for (auto it = first; it != last; ++it)
      if (names.empty() || *it != names.front()) names.push_back(*it);
  }
  return names;
}

}  // namespace

std::vector<std::string> host_names_for(const host::Directory& directory, std::string_view name) {
  // A host that keeps 8.3 names finds them, and case variants, itself: only DOS's reading is left.
  if constexpr (!host::KEEPS_SHORT_NAMES) {
    if (std::vector<std::string> names = spellings_of(directory, name); !names.empty()) return names;
  }
  // Nothing of that name: the name as DOS reads it, cut to 8.3 and without a dot at its end.
  const std::string reading = dos_reading(name);
  if (reading.empty() || reading == name) return {};
  if constexpr (host::KEEPS_SHORT_NAMES) return {reading};
  return spellings_of(directory, reading);
}

}  // namespace dos
