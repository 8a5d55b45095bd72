// Every test of this program runs inside one private network and mount namespace, entered before
// any thread exists: a tmpfs on /run and /var/lib, a fresh /sys for the new network namespace and
// lo up. The daemon's fixed paths are therefore used unchanged and nothing leaks to the host.
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

bool enter_private_namespaces() {
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) return false;
  if (::mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755") != 0) return false;
  if (::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) return false;
  if (std::system("ip link set lo up") != 0) return false;
  // Orphaned stand-ins (of a daemon killed by a test) come back to us to be reaped.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::geteuid() == 0) {
    if (!enter_private_namespaces()) {
      std::perror("cannot enter private namespaces");
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
