// A fixture system for discovery and recommendation tests: a temp directory as the file system's
// root, where tests lay out /usr, /opt, /etc and the applications directories, and a fixed
// environment.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/apps_platform.hpp"
#include "apps/rooted_file_system.hpp"
#include "json/ordered_json_writer.hpp"
#include "store/records_split.hpp"
#include "sys/testing/fake_environment.hpp"
#include "testing/temp_root.hpp"

namespace zorv::apps::testing {

class AppsTestTree {
 public:
  AppsTestTree() : files_(root_.path().string()) {}

  // path: absolute inside the tree; parents are made.
  void write(const std::string& path, const std::string& content) const {
    const std::filesystem::path real = real_path(path);
    std::filesystem::create_directories(real.parent_path());
    std::ofstream{real, std::ios::binary} << content;
  }
  void write_desktop(const std::string& path, const std::vector<std::string>& lines) const {
    std::string text = "[Desktop Entry]\n";
    for (const std::string& line : lines) text += line + "\n";
    write(path, text);
  }
  // An application entry of the three keys that make one visible.
  void write_app(const std::string& path, const std::string& name, const std::string& exec) const {
    write_desktop(path, {"Type=Application", "Name=" + name, "Exec=" + exec});
  }
  void link(const std::string& path, const std::string& target) const {
    const std::filesystem::path real = real_path(path);
    std::filesystem::create_directories(real.parent_path());
    std::filesystem::create_symlink(target, real);
  }
  void make_directory(const std::string& path) const { std::filesystem::create_directories(real_path(path)); }
  void make_fifo(const std::string& path) const {
    const std::filesystem::path real = real_path(path);
    std::filesystem::create_directories(real.parent_path());
    ::mkfifo(real.c_str(), 0600);
  }

  std::filesystem::path real_path(const std::string& path) const { return root_.path() / path.substr(1); }

  sys::testing::FakeEnvironment& environment() { return environment_; }
  const RootedFileSystem& files() const { return files_; }
  AppsPlatform platform() const { return {environment_, files_}; }

 private:
  zorv::testing::TempRoot root_;
  sys::testing::FakeEnvironment environment_;
  RootedFileSystem files_;
};

// The installed_apps answer as the page receives it.
inline std::string apps_json(const std::vector<store::AppEntry>& apps) {
  zorv::json::OrderedJsonWriter writer;
  store::serialize_app_entries(writer, apps);
  return writer.take();
}

}  // namespace zorv::apps::testing
