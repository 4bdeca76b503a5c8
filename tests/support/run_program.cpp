#include "tests/support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace {

void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  char chunk[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        (i == 0 ? out : err).append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// The components of a directory path, so that the child can enter one longer than PATH_MAX step by
// step; a leading "/" is the first.
std::vector<std::string> steps_of(const std::string& path) {
  std::vector<std::string> steps;
  if (!path.empty() && path.front() == '/') steps.emplace_back("/");
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) steps.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return steps;
}

// In a cross build: the words of the emulator (FENSUM_EMULATOR, apart by blanks), and whether the
// file is a program for the processor the tests were built for (its ELF header names the machine
// that this test's own does), which only the emulator runs.
#if defined(FENSUM_EMULATOR)
std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  const std::string_view emulator = FENSUM_EMULATOR;
  for (std::size_t at = 0; at < emulator.size();) {
    const std::size_t end = std::min(emulator.find(' ', at), emulator.size());
    if (end > at) words.emplace_back(emulator.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::string elf_machine(const std::string& path) {
  char header[20] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  if (n != sizeof header || std::string_view(header, 4) != "\177ELF") return {};
  return {header[4], header[5], header[18], header[19]};  // class, byte order, machine
}

bool needs_emulator(const std::string& path) {
  const std::string machine = elf_machine(path);
  return !machine.empty() && machine == elf_machine("/proc/self/exe");
}
#endif

// The file to execute and its words: the program itself, or the emulator running the program
// under the name argv[0].
struct Command {
  std::string file;
  std::vector<std::string> words;
};

Command command_of(const std::string& program, const std::vector<std::string>& argv) {
#if defined(FENSUM_EMULATOR)
  if (needs_emulator(program)) {
    Command c{{}, emulator_words()};
    c.file = c.words.front();
    c.words.insert(c.words.end(), {"-0", argv.empty() ? program : argv.front(), program});
    if (!argv.empty()) c.words.insert(c.words.end(), argv.begin() + 1, argv.end());
    return c;
  }
#endif
  return {program, argv};
}

}  // namespace

ProgramRun run_program(const std::string& path, const std::vector<std::string>& argv, const RunOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).substr(0, 3) != "TZ=") env_text.emplace_back(*e);
  bool zone_given = false;
  for (const std::string& e : options.env) {
    env_text.push_back(e);
    zone_given = zone_given || e.substr(0, 3) == "TZ=";
  }
  if (!zone_given) env_text.emplace_back("TZ=UTC");
  std::vector<char*> envp, args;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::vector<std::string> steps = steps_of(options.directory);

  // Another user may not reach the build tree (a clone under /root, say): give it a copy of the
  // program in a directory of its own that everyone can enter.
  std::string program = path;
  std::string copy_directory;
  if (options.drop_to_uid >= 0) {
    char pattern[] = "/tmp/fensum-exec-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    copy_directory = pattern;
    program = copy_directory + "/" + std::filesystem::path(path).filename().string();
    std::filesystem::copy_file(path, program);
    std::filesystem::permissions(copy_directory, std::filesystem::perms(0755));
    std::filesystem::permissions(program, std::filesystem::perms(0755));
  }
  Command command = command_of(program, argv);
  for (std::string& a : command.words) args.push_back(a.data());
  args.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (!options.stdout_path.empty()) {
      const int fd = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) ::_exit(125);
      ::dup2(fd, 1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    for (const std::string& step : steps)
      if (::chdir(step.c_str()) != 0) ::_exit(126);
    // As a shell starts it: a closed pipe ends the program by SIGPIPE unless the test says otherwise.
    ::signal(SIGPIPE, SIG_DFL);
    if (options.max_address_space > 0) {
      const rlimit limit{static_cast<rlim_t>(options.max_address_space),
                         static_cast<rlim_t>(options.max_address_space)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.max_open_files > 0) {
      const rlimit limit{static_cast<rlim_t>(options.max_open_files), static_cast<rlim_t>(options.max_open_files)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.drop_to_uid >= 0 && (::setgid(static_cast<gid_t>(options.drop_to_uid)) != 0 ||
                                     ::setuid(static_cast<uid_t>(options.drop_to_uid)) != 0))
      ::_exit(124);
    ::execve(command.file.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramRun run;
  drain(out_pipe[0], err_pipe[0], run.out, run.err);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.peak_rss_kib = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!copy_directory.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(copy_directory, ignored);
  }
  return run;
}

ProgramRun runs_agree(const std::string& path, const std::vector<std::string>& argv, RunOptions options) {
  options.env.push_back("FENSUM_JOBS=1");
  const ProgramRun one = run_program(path, argv, options);
  options.env.back() = "FENSUM_JOBS=8";
  ProgramRun many = run_program(path, argv, options);
  EXPECT_EQ(many.out, one.out) << "reading ahead printed other bytes than reading one file at a time";
  EXPECT_EQ(many.err, one.err);
  EXPECT_EQ(many.status, one.status);
  return many;
}

std::vector<std::string> program_words(const std::string& path) {
#if defined(FENSUM_EMULATOR)
  std::vector<std::string> words = emulator_words();
  words.push_back(path);
  return words;
#else
  return {path};
#endif
}

bool under_emulator() {
#if defined(FENSUM_EMULATOR)
  return needs_emulator(fensum_path());
#else
  return false;
#endif
}

std::string fensum_path() { return FENSUM_BINARY; }
