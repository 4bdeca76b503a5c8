#include "dosapi/directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "dosapi/short_names.h"
#include "host/directory.h"
#include "host/names.h"

namespace dos {

namespace {

// Views of the directories a run looked at lately, by device and inode, with the change times they
// were made at, so that a changed directory or a new one on a reused inode is not taken for the
// old; the oldest goes first.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};
  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};
struct KeptView {
  Identity identity;
  std::shared_ptr<const DirectoryView> view;
};
constexpr std::size_t KEPT_VIEWS = 16;
std::vector<KeptView> kept_views;

std::string upper_of(std::string_view text) {
  std::string out(text);
  host::ascii_upper_in_place(out);
  return out;
}

// Orders as host::compare_names does, without its tie in byte order: the names equal to one another
// without regard to case are one run of a sorted listing.
bool before_ignoring_case(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(host::ascii_upper(a[i]));
    const auto y = static_cast<unsigned char>(host::ascii_upper(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

int identity_of(int dirfd, Identity& identity) {
  struct stat st;
  if (::fstat(dirfd, &st) != 0) return errno;
  identity = Identity{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  return 0;
}

}  // namespace

int refresh_view(int dirfd, std::shared_ptr<const DirectoryView>& view) {
  Identity identity;
  if (const int error = identity_of(dirfd, identity)) return error;
  auto made = std::make_shared<DirectoryView>();
  if (const int error = host::list_names(dirfd, made->host_names)) return error;
  made->short_names = short_names(made->host_names);
  for (std::size_t i = 0; i < made->short_names.size(); ++i)
    if (!made->short_names[i].empty()) made->by_short_name.emplace(made->short_names[i], i);
  std::erase_if(kept_views, [&](const KeptView& kept) {
    return kept.identity.device == identity.device && kept.identity.inode == identity.inode;
  });
  if (kept_views.size() == KEPT_VIEWS) kept_views.erase(kept_views.begin());
  kept_views.push_back(KeptView{identity, made});
  view = std::move(made);
  return 0;
}

int view_of(int dirfd, std::shared_ptr<const DirectoryView>& view) {
  Identity identity;
  if (const int error = identity_of(dirfd, identity)) return error;
  for (const KeptView& kept : kept_views) {
    if (kept.identity == identity) {
      view = kept.view;
      return 0;
    }
  }
  return refresh_view(dirfd, view);
}

std::vector<std::string> host_names_for(int dirfd, std::string_view name) {
  std::vector<std::string> names;
  std::shared_ptr<const DirectoryView> view;
  for (int attempt = 0; attempt < 2 && names.empty(); ++attempt) {
    // A miss in a kept view may be a change its times did not show: look once more, afresh.
    if ((attempt == 0 ? view_of(dirfd, view) : refresh_view(dirfd, view)) != 0) break;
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

int open_dos_directory(std::string_view text, host::UniqueFd& out) {
  return host::open_directory_with(text, out, host_names_for);
}

}  // namespace dos
