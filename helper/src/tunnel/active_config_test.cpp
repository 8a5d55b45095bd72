// The tunnel configuration file as the daemon writes it: compact, private, never through a link.
#include "tunnel/active_config.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WriteActiveConfig, CompactSortedPrivateAndNeverThroughALink) {
  zorv::testing::TempRoot root;
  const std::filesystem::path file = root / "active.json";
  const nlohmann::json document = {{"route", {{"final", "proxy"}}}, {"inbounds", nlohmann::json::array({1})}};
  ASSERT_TRUE(write_active_config(file, document).ok());
  EXPECT_EQ(read_file(file), R"({"inbounds":[1],"route":{"final":"proxy"}})");
  EXPECT_EQ(mode_of(file), 0600);

  // A file left readable by everyone is truncated and closed to others before the secrets go in.
  std::ofstream(file) << std::string(500, 'z');
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(write_active_config(file, nlohmann::json::object()).ok());
  EXPECT_EQ(read_file(file), "{}");
  EXPECT_EQ(mode_of(file), 0600);

  const std::filesystem::path target = root / "elsewhere";
  std::ofstream(target) << "untouched";
  std::filesystem::remove(file);
  std::filesystem::create_symlink(target, file);
  const Status refused = write_active_config(file, document);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().detail, "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_file(target), "untouched");
}

}  // namespace
}  // namespace zorv::helper
