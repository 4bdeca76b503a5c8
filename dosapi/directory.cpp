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

#ifdef O_PATH
constexpr int WALK_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int WALK_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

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

int identity_of(int dirfd, Identity& identity) {
  struct stat st;
  if (::fstat(dirfd, &st) != 0) return errno;
  identity = Identity{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  return 0;
}

int open_component(int dirfd, const std::string& name, host::UniqueFd& out) {
  const int fd = ::openat(dirfd, name.c_str(), WALK_FLAGS);
  if (fd >= 0) {
    out.reset(fd);
    return 0;
  }
  const int error = errno;
  if ((error != ENOENT && error != ENOTDIR) || name == "." || name == "..") return error;
  const std::vector<std::string> candidates = host_names_for(dirfd, name);
  for (const std::string& candidate : candidates) {
    const int alt = ::openat(dirfd, candidate.c_str(), WALK_FLAGS);
    if (alt >= 0) {
      out.reset(alt);
      return 0;
    }
  }
  return error;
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
    for (const std::string& candidate : view->host_names)
      if (host::equal_ignoring_case(candidate, name) && (names.empty() || candidate != names.front()))
        names.push_back(candidate);
  }
  return names;
}

int open_dos_directory(std::string_view text, host::UniqueFd& out) {
  host::UniqueFd current(::open(!text.empty() && text.front() == '/' ? "/" : ".", WALK_FLAGS));
  if (!current) return errno;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('/', at), text.size());
    if (end > at) {
      host::UniqueFd next;
      if (const int error = open_component(current.get(), std::string(text.substr(at, end - at)), next))
        return error;
      current = std::move(next);
    }
    at = end + 1;
  }
  out = std::move(current);
  return 0;
}

}  // namespace dos
