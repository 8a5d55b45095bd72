// Runs zorv-vpn for real under a private Xvfb, in a temporary home and runtime directory, without a
// session bus (so the vault key lives in its key file) and without the helper daemon.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_root.hpp"
#include "testing/wait_until.hpp"

namespace zorv::window_test {

using namespace std::chrono_literals;

// One X server for the test program's life, on a display number it picks itself.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  const std::string& display() const { return display_; }
  // The whole screen as a PNG file; false when it could not be taken.
  bool screenshot(const std::filesystem::path& png) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A home of its own: HOME, XDG_RUNTIME_DIR (0700) and a working directory.
struct UserDirs {
  testing::TempRoot root;
  std::filesystem::path home = root / "home";
  std::filesystem::path runtime_dir = root / "run";
  std::filesystem::path work_dir = root / "work";
  UserDirs();
  std::filesystem::path data_dir() const { return home / ".local/share/zorv-vpn"; }
  std::filesystem::path backgrounds_dir() const { return home / ".cache/zorv-vpn/backgrounds"; }
  std::vector<std::string> environment(const std::string& display) const;
};

struct ProgramRun {
  int exit_status = -1;
  std::string err;
};

// Runs a program to its end (at most `limit`), standard output discarded.
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& work_dir, std::chrono::milliseconds limit = 30s);

enum class QrPicture { kWithCode, kBlank };

// Statements for DrivenInstance::eval that choose a PNG in the import view's picture input: the QR code
// of "trojan://pw@window.example:443" on white, or white alone.
std::string choose_qr_picture(QrPicture picture);

struct EvalResult {
  bool ok = false;
  std::string value;  // the JSON of the returned value, or the error text
};

// The window-test build of zorv-vpn, driven over its standard input and output.
class DrivenInstance {
 public:
  DrivenInstance(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::filesystem::path& work_dir);
  ~DrivenInstance();

  // The first output line starting with `prefix` (each line is matched once), or none in time.
  std::optional<std::string> wait_line(const std::string& prefix, std::chrono::milliseconds limit = 60s);
  std::optional<std::string> wait_matching(const std::function<bool(const std::string&)>& matches,
                                           std::chrono::milliseconds limit);
  // Sends "<verb> <id> <rest>" and waits for the reply line "<reply> <id> …"; its remainder.
  std::optional<std::string> request(const std::string& verb, const std::string& rest, const std::string& reply);
  // Runs an async function body in the page; its returned value as JSON.
  EvalResult eval(const std::string& body);
  // The page expression's value as JSON once that is `want`: read now and again after each change of
  // the document (a MutationObserver in the page), at most `limit` (under the 30 s of an eval). The
  // last value read otherwise; a thrown error reads as "error: …".
  std::string wait_for_value(const std::string& expression, const std::string& want,
                             std::chrono::milliseconds limit = 5s);
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  std::vector<std::string> lines_seen();

 private:
  void read_output(int fd);

  pid_t pid_ = -1;
  int input_fd_ = -1;
  int next_id_ = 1;
  std::thread reader_;
  std::mutex lines_mutex_;
  std::condition_variable lines_changed_;
  std::deque<std::string> pending_;
  std::vector<std::string> all_lines_;
  bool output_closed_ = false;
  std::optional<int> exit_status_;
};

}  // namespace zorv::window_test
