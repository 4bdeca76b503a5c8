#include "console/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
int output_error = 0;  // errno of the first failed write to standard output
}  // namespace

// Only the main thread writes standard output: in a program with threads (not the DOS and OS/2
// programs, whose C library has none of these), the calls that take no lock of the stream, which
// the C library otherwise takes for every write and every query (twice a file).
#if defined(__GLIBC__) && !defined(__DOS__) && !defined(__OS2__)
#define FENSUM_UNLOCKED(call) call##_unlocked
#else
#define FENSUM_UNLOCKED(call) std::call
#endif

void write_output(std::string_view text) { FENSUM_UNLOCKED(fwrite)(text.data(), 1, text.size(), stdout); }

bool output_failed() {
  if (output_error == 0 && FENSUM_UNLOCKED(ferror)(stdout) != 0) output_error = errno != 0 ? errno : EIO;
  return output_error != 0;
}

int finish_output(int status, std::string_view program) {
  errno = 0;
  if (std::fflush(stdout) != 0 && output_error == 0) output_error = errno != 0 ? errno : EIO;
  if (!output_failed()) return status;
  std::fprintf(stderr, "%.*s: can't write standard output: %s\n", static_cast<int>(program.size()), program.data(),
               std::strerror(output_error));
  return 3;
}
