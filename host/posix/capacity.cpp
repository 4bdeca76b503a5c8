#include "host/capacity.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/prctl.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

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

void own_credentials() {
#if defined(__linux__)
  // Setting a flag of the thread's credentials to what it is commits a copy of them, the thread's
  // own; the call goes to the kernel directly, for this thread alone.
  const int keep = ::prctl(PR_GET_KEEPCAPS, 0, 0, 0, 0);
  if (keep >= 0) ::prctl(PR_SET_KEEPCAPS, keep, 0, 0, 0);
#endif
}

std::uint64_t thread_waits() {
#if defined(RUSAGE_THREAD)
  struct rusage usage;
  if (::getrusage(RUSAGE_THREAD, &usage) == 0) return static_cast<std::uint64_t>(usage.ru_nvcsw);
#endif
  return 0;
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

std::size_t spare_address_space() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  // What is mapped: the first field of /proc/self/statm, in pages.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (!read || page <= 0) return 0;
  const std::uint64_t mapped = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
  const std::uint64_t most = static_cast<std::uint64_t>(limit.rlim_cur);
  return most > mapped ? static_cast<std::size_t>(std::min<std::uint64_t>(most - mapped, SIZE_MAX - 1)) : 0;
}

void share_one_heap() {
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, 1);
  // The heap keeps no room beyond what is allocated: what the threads let go of when they end is
  // given back, not kept at the heap's top (128 KiB and more) for allocations to come.
  ::mallopt(M_TOP_PAD, 0);
#endif
}

}  // namespace host
