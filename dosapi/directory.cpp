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

// Views of the directories a run looked at lately, by device and inode; the oldest goes first.
struct KeptView {
  dev_t device = 0;
  ino_t inode = 0;
  std::shared_ptr<const DirectoryView> view;
};
constexpr std::size_t KEPT_VIEWS = 16;
std::vector<KeptView> kept_views;

std::string upper_of(std::string_view text) {
  std::string out(text);
  host::ascii_upper_in_place(out);
  return out;
}

int identity(int dirfd, dev_t& device, ino_t& inode) {
  struct stat st;
  if (::fstat(dirfd, &st) != 0) return errno;
  device = st.st_dev;
  inode = st.st_ino;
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
  std::shared_ptr<const DirectoryView> view;
  if (view_of(dirfd, view) != 0) return error;
  // An 8.3 name, then any entry equal without regard to case that is a directory.
  std::vector<std::string> candidates;
  if (const auto it = view->by_short_name.find(upper_of(name)); it != view->by_short_name.end())
    candidates.push_back(view->host_names[it->second]);
  for (const std::string& candidate : view->host_names)
    if (host::equal_ignoring_case(candidate, name)) candidates.push_back(candidate);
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
  dev_t device = 0;
  ino_t inode = 0;
  if (const int error = identity(dirfd, device, inode)) return error;
  auto made = std::make_shared<DirectoryView>();
  if (const int error = host::list_names(dirfd, made->host_names)) return error;
  made->short_names = short_names(made->host_names);
  for (std::size_t i = 0; i < made->short_names.size(); ++i)
    if (!made->short_names[i].empty()) made->by_short_name.emplace(made->short_names[i], i);
  std::erase_if(kept_views, [&](const KeptView& kept) { return kept.device == device && kept.inode == inode; });
  if (kept_views.size() == KEPT_VIEWS) kept_views.erase(kept_views.begin());
  kept_views.push_back(KeptView{device, inode, made});
  view = std::move(made);
  return 0;
}

int view_of(int dirfd, std::shared_ptr<const DirectoryView>& view) {
  dev_t device = 0;
  ino_t inode = 0;
  if (const int error = identity(dirfd, device, inode)) return error;
  for (const KeptView& kept : kept_views) {
    if (kept.device == device && kept.inode == inode) {
      view = kept.view;
      return 0;
    }
  }
  return refresh_view(dirfd, view);
}

std::string host_name_in(const DirectoryView& view, std::string_view name) {
  if (const auto it = view.by_short_name.find(upper_of(name)); it != view.by_short_name.end())
    return view.host_names[it->second];
  for (const std::string& candidate : view.host_names)
    if (host::equal_ignoring_case(candidate, name)) return candidate;
  return {};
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
