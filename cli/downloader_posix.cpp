/*
 * Runs other programs, waits for them and reads files with plain POSIX calls. RunProgram,
 * OpenWithSystem and ShowDesktopMessage all end in Run, which spawns the child, drains its output
 * if the caller wants it, and then reaps it, so each of them blocks until the child has exited.
 * Failures come back as a return value with a line of text in `reason`. The only state shared
 * between calls is the process environment.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/downloader.h"

extern char** environ;

namespace tarvik::cli {
namespace {

// `status` is the raw word from waitpid, so it must go through the W macros: an exit code of 3 is
// not stored as plain 3.
std::string StatusReason(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "ended abnormally";
}

// Whether `program` can be run as a command: found on PATH or named by a path.
bool Runnable(const std::string& program) {
  // A name with a slash bypasses PATH, as it does in posix_spawnp.
  if (program.find('/') != program.npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/bin:/bin";
  while (true) {
    const size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    // An empty PATH element means the current folder: "/bin::/opt" is tried as "/bin", "." and
    // "/opt".
    if (folder.empty()) folder = ".";
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == folders.npos) return false;
    folders.remove_prefix(colon + 1);
  }
}

// Escapes the characters that a notification body reads as markup.
std::string WithoutMarkup(std::string_view text) {
  // One pass over the input, so the ampersands it adds are not escaped again: "a<b&c" becomes
  // "a&lt;b&amp;c".
  std::string plain;
  for (const char c : text) {
    switch (c) {
      case '&':
        plain += "&amp;";
        break;
      case '<':
        plain += "&lt;";
        break;
      case '>':
        plain += "&gt;";
        break;
      default:
        plain += c;
    }
  }
  return plain;
}

// RunProgram, and with `quiet` the program's standard output and error
// go to /dev/null.
bool Run(const std::vector<std::string>& argv, std::string& reason, std::string* output,
         bool quiet) {
  // `argv` must hold at least the program's name.
  const std::string& program = argv.front();
  // These pointers borrow from the strings in `argv`, which must stay unchanged until the spawn;
  // the list ends with a null pointer.
  std::vector<char*> arguments;
  for (const std::string& argument : argv)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 makes on
    // descriptor 1 does not inherit the flag and stays open.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
      reason = program + ": " + std::strerror(errno);
      posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  }
  if (quiet) {
    // The actions run in the order added: descriptor 1 must point to /dev/null before 2 is copied
    // from it.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    // While this process holds the write end, the read loop would never see end of file.
    close(pipe_fds[1]);
    output->clear();
    // Reading comes before waitpid: a child that fills the pipe would block, and waiting for it
    // first would hang both.
    if (spawned == 0) {
      char buffer[4096];
      for (;;) {
        const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        output->append(buffer, static_cast<size_t>(got));
      }
    }
    close(pipe_fds[0]);
  }
  if (spawned != 0) {
    // posix_spawnp returns its error number, so errno is not consulted here.
    reason = program + ": " + (spawned == ENOENT ? "not found" : std::strerror(spawned));
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      reason = program + ": " + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  reason = program + ": " + StatusReason(status);
  return false;
}

}  // namespace

bool RunProgram(const std::vector<std::string>& argv, std::string& reason, std::string* output) {
  return Run(argv, reason, output, /*quiet=*/false);
}

bool OpenWithSystem(const std::string& uri, std::string& reason) {
  return RunProgram({"xdg-open", uri}, reason);
}

void ShowDesktopMessage(std::string_view title, std::string_view text) {
  if (isatty(2) || !Runnable("notify-send")) return;
  // Where it cannot reach a notification service, that is its own story: it
  // is not told on top of the message the user has on standard error.
  std::string reason;
  Run({"notify-send", "--app-name=Tarvik", std::string(title), WithoutMarkup(text)}, reason,
      nullptr, /*quiet=*/true);
}

std::string ConfigPath() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  // XDG base directories must be absolute: a relative one is ignored.
  if (config_home != nullptr && config_home[0] == '/')
    return std::string(config_home) + "/tarvik/config";
  const char* home = std::getenv("HOME");
  // An empty path tells the caller that no location could be worked out.
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.config/tarvik/config";
}

FileRead ReadWholeFile(const std::string& path, std::string& text, std::string& reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file leaves `text` and `reason` as they were.
    if (errno == ENOENT) return FileRead::Missing;
    reason = path + ": " + std::strerror(errno);
    return FileRead::Failed;
  }
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = path + ": " + std::strerror(errno);
      close(fd);
      return FileRead::Failed;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return FileRead::Read;
}

}  // namespace tarvik::cli
