#include "host/posix/dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace quenlet {
namespace {

bool IsSetAndNotEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The first executable file called name in a folder of PATH. Only absolute
// folders count: an empty or relative entry means the current folder, which
// for a program started from a file manager can be anywhere.
bool FindOnPath(const char* name, std::string* found) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start < folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    if (folders[start] == '/') {
      std::string candidate = folders.substr(start, end - start) + "/" + name;
      struct stat info;
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        *found = std::move(candidate);
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

using Arguments = std::vector<std::string>;

Arguments ZenityArguments(const char* title, const char* text) {
  return {"zenity", "--error", "--no-markup", std::string("--title=") + title, std::string("--text=") + text};
}

Arguments KdialogArguments(const char* title, const char* text) {
  return {"kdialog", "--title", title, "--error", text};
}

Arguments XmessageArguments(const char* title, const char* text) {
  return {"xmessage", "-title", title, "-center", "-buttons", "OK:0", "-default", "OK", text};
}

// The dialog programs in order of preference; xmessage needs an X server.
struct DialogProgram {
  const char* name;
  bool needsX;
  Arguments (*arguments)(const char* title, const char* text);
};
constexpr DialogProgram kDialogPrograms[] = {
    {"zenity", false, ZenityArguments},
    {"kdialog", false, KdialogArguments},
    {"xmessage", true, XmessageArguments},
};

// Starts program with the arguments as they are (no shell) and waits for it.
// The child gets the environment, /dev/null as its standard streams and no
// other descriptor, default signal dispositions and an empty signal mask
// (the Java VM blocks and handles signals of its own). 1 on exit status 0.
int RunAndWait(const std::string& program, const Arguments& arguments) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return 0;

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
#else
  // Without a way to close every inherited descriptor in the child, no
  // program is started: standard error stays the only report.
  (void)program;
  (void)arguments;
  return 0;
#endif
}

}  // namespace

int ShowDesktopErrorDialog(const char* title, const char* text) {
  const bool x = IsSetAndNotEmpty("DISPLAY");
  if (!x && !IsSetAndNotEmpty("WAYLAND_DISPLAY")) return 0;
  for (const DialogProgram& program : kDialogPrograms) {
    std::string path;
    if (program.needsX && !x) continue;
    if (!FindOnPath(program.name, &path)) continue;
    return RunAndWait(path, program.arguments(title, text));
  }
  return 0;
}

}  // namespace quenlet
