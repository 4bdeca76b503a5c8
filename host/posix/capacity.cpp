#include "host/capacity.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <cerrno>
#include <cstdint>

#include "host/sys.h"

namespace host {

std::size_t processors() {
#if defined(__linux__)
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

std::size_t spare_descriptors() {
  struct rlimit limit;
  if (sys::getrlimit_nofile(&limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  // A limit this high is not what bounds a run: count only those below a low limit, one probe each.
  constexpr rlim_t COUNTED = 4096;
  const rlim_t most = limit.rlim_cur;
  if (most > COUNTED) return static_cast<std::size_t>(most - 256);
  const int saved = errno;  // the probes fail for every descriptor not open
  std::size_t open = 0;
  for (rlim_t fd = 0; fd < most; ++fd)
    if (sys::fcntl(static_cast<int>(fd), F_GETFD, nullptr) != -1) ++open;
  errno = saved;
  return static_cast<std::size_t>(most) - open;
}

}  // namespace host
