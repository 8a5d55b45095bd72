#include "apps/app_path_resolution.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "apps/apps_test_tree.hpp"
#include "apps/exec_line.hpp"

namespace zorv::apps {
namespace {

using testing::AppsTestTree;

TEST(AppDirectoryOf, WholeApplicationDirectoriesOnly) {
  struct Case {
    std::string_view program;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"/usr/lib/browser/browser", "/usr/lib/browser/"},
      {"/usr/lib/browser/bin/browser", "/usr/lib/browser/"},
      {"/usr/share/editor/editor", "/usr/share/editor/"},
      {"/usr/libexec/tool/tool", "/usr/libexec/tool/"},
      {"/usr/lib64/tool/tool", "/usr/lib64/tool/"},
      {"/usr/local/share/app/bin/app", "/usr/local/share/app/"},
      {"/usr/local/lib/app/app", "/usr/local/lib/app/"},
      {"/opt/chat/chat", "/opt/chat/"},
      {"/opt/vendor/suite/suite", "/opt/vendor/suite/"},
      {"/opt/app/bin/app", std::nullopt},
      {"/opt/app", std::nullopt},
      {"/usr/bin/editor", std::nullopt},
      {"/usr/local/bin/app", std::nullopt},
      {"/usr/local/share/app", std::nullopt},
      {"/usr/games/x/x", std::nullopt},
      {"/usr/lib/x86_64-linux-gnu/app/app", std::nullopt},
      {"/usr/lib/python3/site/app", std::nullopt},
      {"/usr/lib/jvm/java/bin/java", std::nullopt},
      {"/usr/lib/node_modules/cli/cli", std::nullopt},
      {"/opt/x/sbin/app", std::nullopt},
      {"/home/user/bin/app", std::nullopt},
      {"/opt/bad\x01name/app", std::nullopt},  // the directory fails the path check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(app_directory_of(c.program), c.want);
  }
}

class ResolveAppPath : public ::testing::Test {
 protected:
  std::optional<ResolvedAppPath> resolve(std::string_view exec, const DesktopKeys& keys = {}) {
    return resolve_app_path(program_arguments(exec), keys, tree_.platform());
  }
  AppsTestTree tree_;
};

TEST_F(ResolveAppPath, ProgramSearchAndCanonicalPaths) {
  tree_.write("/usr/bin/dash", "");
  tree_.link("/usr/bin/sh", "dash");
  tree_.make_directory("/first/tool");  // not a regular file: the search goes on
  tree_.write("/second/tool", "");
  tree_.write("/third/tool", "");
  tree_.write("/bin/fallback", "");
  tree_.write("/usr/lib/app/App.APPIMAGE", "");
  tree_.write("/usr/bin/n\xff", "");
  tree_.environment().set("PATH", "/usr/bin:/first:/second:/third");

  struct Case {
    std::string_view exec;
    std::optional<ResolvedAppPath> want;
  };
  const Case cases[] = {
      {"sh -c \"exec app\"", ResolvedAppPath{"/usr/bin/dash", false}},
      {"tool", ResolvedAppPath{"/second/tool", false}},
      {"/usr/bin/../bin/sh", ResolvedAppPath{"/usr/bin/dash", false}},
      {"/usr/lib/app/App.APPIMAGE", ResolvedAppPath{"/usr/lib/app/", false}},  // only two spellings are AppImages
      {"missing", std::nullopt},
      {"/usr/bin/missing", std::nullopt},
      {"n\xff", std::nullopt},  // the canonical path is not UTF-8
      {"fallback", std::nullopt},
      {"\"\" x", std::nullopt},
      {"/usr/..", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    EXPECT_EQ(resolve(c.exec), c.want);
  }

  tree_.environment().unset("PATH");
  EXPECT_EQ(resolve("fallback"), (ResolvedAppPath{"/bin/fallback", false}));
  tree_.environment().set("PATH", "/usr/bin\xff");
  EXPECT_EQ(resolve("fallback"), (ResolvedAppPath{"/bin/fallback", false}));
  tree_.environment().set("PATH", "");  // set but empty: only the working directory, outside the tree
  EXPECT_EQ(resolve("fallback"), std::nullopt);
}

TEST_F(ResolveAppPath, FlatpakAndSnap) {
  struct Case {
    std::string_view name, exec;
    DesktopKeys keys;
    std::optional<ResolvedAppPath> want;
  };
  const Case cases[] = {
      {"flatpak command", "flatpak run --command=chat ChatApp", {}, ResolvedAppPath{"/app/bin/chat", true}},
      {"first command wins", "flatpak run --command=a --command=b X", {}, ResolvedAppPath{"/app/bin/a", true}},
      {"flatpak without command", "flatpak run ChatApp", {}, std::nullopt},
      {"empty command", "flatpak run --command= X", {}, ResolvedAppPath{"/app/bin/", true}},
      {"command with a dot segment", "flatpak run --command=../x X", {}, std::nullopt},
      {"snap base cut at the dot", "/snap/bin/editor.tool", {}, ResolvedAppPath{"/snap/editor/", false}},
      {"instance name wins",
       "/snap/bin/player",
       {{"X-SnapInstanceName", "player_beta"}},
       ResolvedAppPath{"/snap/player_beta/", false}},
      {"instance name alone makes a snap",
       "/usr/bin/player",
       {{"X-SnapInstanceName", "p"}},
       ResolvedAppPath{"/snap/p/", false}},
      {"empty instance name is none",
       "/snap/bin/player",
       {{"X-SnapInstanceName", ""}},
       ResolvedAppPath{"/snap/player/", false}},
      {"hidden snap base fails the path check", "/snap/bin/.hidden", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve(c.exec, c.keys), c.want);
  }
}

// Relative programs and empty PATH pieces are taken from the working directory.
TEST(ResolveRelativeProgram, FromTheWorkingDirectory) {
  zorv::testing::TempRoot work;
  std::filesystem::create_directories(work / "bin");
  std::ofstream{work / "bin/app"} << "";
  std::ofstream{work / "tool"} << "";
  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir(work.path().c_str()), 0);

  sys::testing::FakeEnvironment environment{{{"PATH", "/nonexistent:"}}};
  const RootedFileSystem files;
  const AppsPlatform platform{environment, files};
  const std::string real_work = std::filesystem::canonical(work.path()).string();
  EXPECT_EQ(resolve_app_path({"bin/app"}, {}, platform), (ResolvedAppPath{real_work + "/bin/app", false}));
  EXPECT_EQ(resolve_app_path({"tool"}, {}, platform), (ResolvedAppPath{real_work + "/tool", false}));

  ASSERT_EQ(::chdir(old_cwd), 0);
}

}  // namespace
}  // namespace zorv::apps
