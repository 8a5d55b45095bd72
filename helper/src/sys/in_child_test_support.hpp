// Test-only: runs a body in a forked child, so that namespaces it unshares and mounts it makes
// stay with the child. The child reports through its exit status and stderr; the parent asserts.
#pragma once

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace zorv::helper::testing {

// The body returns 0 on success, else a code that names the failed step (and prints why).
inline int run_in_child(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      std::fprintf(stderr, "child: exception\n");
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A shell command that must succeed inside the child.
inline bool sh(const std::string& command) {
  const int rc = std::system(command.c_str());
  if (rc != 0) std::fprintf(stderr, "child: failed (%d): %s\n", rc, command.c_str());
  return rc == 0;
}

// Private mounts: nothing this child mounts is seen outside it.
inline bool make_mounts_private() { return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0; }

}  // namespace zorv::helper::testing
