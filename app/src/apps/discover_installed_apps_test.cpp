#include "apps/discover_installed_apps.hpp"

#include <gtest/gtest.h>

#include "apps/apps_test_tree.hpp"

namespace zorv::apps {
namespace {

using testing::apps_json;
using testing::AppsTestTree;

constexpr std::string_view kUserApps = "/home/u/.local/share/applications";
constexpr std::string_view kSystemApps = "/usr/share/applications";

class DiscoverInstalledApps : public ::testing::Test {
 protected:
  DiscoverInstalledApps() {
    tree_.environment().set("HOME", "/home/u").set("XDG_DATA_DIRS", "/usr/share").set("PATH", "/usr/bin");
  }
  static std::string user(std::string_view file) { return std::string{kUserApps} + "/" + std::string{file}; }
  static std::string system(std::string_view file) { return std::string{kSystemApps} + "/" + std::string{file}; }
  std::string discover() const { return apps_json(discover_installed_apps(tree_.platform())); }

  AppsTestTree tree_;
};

TEST_F(DiscoverInstalledApps, ExecExamplesGiveTheirPathsAndPartialFlags) {
  tree_.write("/usr/lib/browser/browser", "");
  tree_.link("/usr/bin/browser", "/usr/lib/browser/browser");
  tree_.write("/opt/chat/chat", "");
  tree_.write("/usr/bin/editor", "");
  tree_.write("/home/user/Apps/Viewer-1.2.AppImage", "");

  tree_.write_app(system("ChatApp.desktop"), "A Flatpak Chat",
                  "/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=chat --file-forwarding ChatApp %u");
  tree_.write_app(system("NoCommand.desktop"), "X No Command", "flatpak run ChatApp");
  tree_.write_app(system("editor_editor.desktop"), "B Snap Editor",
                  "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/editor_editor.desktop "
                  "/snap/bin/editor %F");
  tree_.write_app(system("editor_tool.desktop"), "C Snap Editor Tool", "/snap/bin/editor.tool %F");
  tree_.write_desktop(system("player.desktop"),
                      {"Type=Application", "Name=D Player", "Exec=/snap/bin/player", "X-SnapInstanceName=player_beta"});
  tree_.write_app(system("viewer.desktop"), "E Viewer", R"("/home/user/Apps/Viewer-1.2.AppImage" --no-sandbox %U)");
  tree_.write_app(system("browser.desktop"), "F Browser", "browser %u");
  tree_.write_app(system("chat.desktop"), "G Chat", "GDK_BACKEND=x11 /opt/chat/chat -- %u");
  tree_.write_app(system("editor.desktop"), "H Editor", "/usr/bin/editor %F");
  tree_.write_app(system("messenger.desktop"), "I Messenger", "/snap/bin/telegram-desktop -- %u");

  EXPECT_EQ(discover(),
            R"([{"id":"ChatApp","name":"A Flatpak Chat","path":"/app/bin/chat","telegram":false,"partial":true},)"
            R"({"id":"editor_editor","name":"B Snap Editor","path":"/snap/editor/","telegram":false,"partial":false},)"
            R"({"id":"editor_tool","name":"C Snap Editor Tool","path":"/snap/editor/","telegram":false,)"
            R"("partial":false},)"
            R"({"id":"player","name":"D Player","path":"/snap/player_beta/","telegram":false,"partial":false},)"
            R"({"id":"viewer","name":"E Viewer","path":"/home/user/Apps/Viewer-1.2.AppImage","telegram":false,)"
            R"("partial":true},)"
            R"({"id":"browser","name":"F Browser","path":"/usr/lib/browser/","telegram":false,"partial":false},)"
            R"({"id":"chat","name":"G Chat","path":"/opt/chat/","telegram":false,"partial":false},)"
            R"({"id":"editor","name":"H Editor","path":"/usr/bin/editor","telegram":false,"partial":false},)"
            R"({"id":"messenger","name":"I Messenger","path":"/snap/telegram-desktop/","telegram":true,)"
            R"("partial":false}])");
}

// An identifier belongs to the first directory that has it, whatever its file there holds.
TEST_F(DiscoverInstalledApps, FirstDirectoryClaimsTheIdentifier) {
  tree_.write("/usr/bin/app", "");
  for (std::string_view id : {"hidden", "nodisplay", "fifo", "huge", "dir", "latin1", "shown"}) {
    tree_.write_app(system(std::string{id} + ".desktop"), "System " + std::string{id}, "app");
  }
  tree_.write_desktop(user("hidden.desktop"), {"Type=Application", "Name=User", "Exec=app", "Hidden=true"});
  tree_.write_desktop(user("nodisplay.desktop"),
                      {"Type=Application", "Name=User nodisplay", "Exec=app", "NoDisplay=True"});
  tree_.make_fifo(user("fifo.desktop"));  // would block a plain open for ever
  tree_.write(user("huge.desktop"),
              "[Desktop Entry]\nType=Application\nName=Huge\nExec=app\n#" + std::string(kMaxDesktopFileBytes, 'x'));
  tree_.make_directory(user("dir.desktop"));
  tree_.write(user("latin1.desktop"), "[Desktop Entry]\nType=Application\nName=Caf\xe9\nExec=app\n");
  // Found in no directory: a subdirectory, another extension's case, and no extension at all.
  tree_.write_app(user("kde/sub.desktop"), "Sub", "app");
  tree_.write_app(user("upper.DESKTOP"), "Upper", "app");
  tree_.write_app(user(".desktop"), "Dot", "app");
  tree_.write_app(user("n\xff.desktop"), "Not UTF-8 stem", "app");

  EXPECT_EQ(discover(),
            R"([{"id":"shown","name":"System shown","path":"/usr/bin/app","telegram":false,"partial":false},)"
            R"({"id":"nodisplay","name":"User nodisplay","path":"/usr/bin/app","telegram":false,"partial":false}])");
}

TEST_F(DiscoverInstalledApps, DirectoriesInOrderAcrossPackagings) {
  tree_.write("/usr/bin/app", "");
  tree_.environment().set("XDG_DATA_DIRS", "/usr/local/share:/usr/share/");
  tree_.write_app("/usr/local/share/applications/one.desktop", "Same", "app");
  tree_.write_app(system("one.desktop"), "Not read", "app");
  tree_.write_app(system("two.desktop"), "Same", "app");
  tree_.write_app("/var/lib/snapd/desktop/applications/three.desktop", "Same", "app");
  tree_.write_app("/var/lib/flatpak/exports/share/applications/four.desktop", "Same", "app");
  tree_.write_app("/home/u/.local/share/flatpak/exports/share/applications/five.desktop", "Same", "app");
  tree_.write_app(user("six.desktop"), "Same", "app");

  std::string ids;
  for (const store::AppEntry& app : discover_installed_apps(tree_.platform())) ids += app.id + " ";
  EXPECT_EQ(ids, "six one two three four five ");
}

TEST_F(DiscoverInstalledApps, NamesTelegramAndOrder) {
  tree_.write("/usr/bin/app", "");
  tree_.write("/usr/bin/tg", "");
  tree_.write("/opt/Telegram/Telegram", "");
  tree_.write("/opt/zorv-vpn/zorv-vpn", "");
  tree_.write("/home/u/Apps/zorv-vpn-1.0.AppImage", "");
  tree_.environment().set("LC_ALL", "C").set("LANG", "ru_RU.UTF-8");

  tree_.write_desktop(system("b.desktop"), {"Type=Application", "Name=editor", "Exec=app"});
  tree_.write_desktop(system("a.desktop"), {"Type=Application", "Name=Editor", "Exec=app"});
  tree_.write_desktop(system("c.desktop"), {"Type=Application", "Name=Zeta", "Name[ru]=Зета", "Exec=app"});
  tree_.write_desktop(system("d.desktop"), {"Type=Application", "Name=Äpfel", "Exec=app"});
  tree_.write_desktop(system("e.desktop"), {"Type=Application", "Name=\x01\x02", "Exec=app"});
  tree_.write_desktop(system("telegramdesktop.desktop"), {"Type=Application", "Name=Chat", "Exec=app"});
  tree_.write_desktop(system("tg.desktop"), {"Type=Application", "Name=Telegram", "Exec=tg"});
  tree_.write_desktop(system("fp.desktop"), {"Type=Application", "Name=Flat", "Exec=flatpak run --command=x y",
                                             "X-Flatpak=org.Telegram.desktop"});
  tree_.write_desktop(system("dir.desktop"), {"Type=Application", "Name=Dir", "Exec=/opt/Telegram/Telegram"});
  tree_.write_desktop(system("own.desktop"), {"Type=Application", "Name=Own", "Exec=/opt/zorv-vpn/zorv-vpn"});
  tree_.write_desktop(system("own-image.desktop"),
                      {"Type=Application", "Name=Own image", "Exec=/home/u/Apps/zorv-vpn-1.0.AppImage"});

  EXPECT_EQ(discover(),
            R"([{"id":"e","name":"","path":"/usr/bin/app","telegram":false,"partial":false},)"
            R"({"id":"telegramdesktop","name":"Chat","path":"/usr/bin/app","telegram":true,"partial":false},)"
            R"({"id":"dir","name":"Dir","path":"/opt/Telegram/","telegram":true,"partial":false},)"
            R"({"id":"a","name":"Editor","path":"/usr/bin/app","telegram":false,"partial":false},)"
            R"({"id":"b","name":"editor","path":"/usr/bin/app","telegram":false,"partial":false},)"
            R"({"id":"fp","name":"Flat","path":"/app/bin/x","telegram":true,"partial":true},)"
            R"({"id":"tg","name":"Telegram","path":"/usr/bin/tg","telegram":false,"partial":false},)"
            R"({"id":"d","name":"Äpfel","path":"/usr/bin/app","telegram":false,"partial":false},)"
            R"({"id":"c","name":"Зета","path":"/usr/bin/app","telegram":false,"partial":false}])");
}

TEST_F(DiscoverInstalledApps, NothingInstalledGivesAnEmptyList) { EXPECT_EQ(discover(), "[]"); }

}  // namespace
}  // namespace zorv::apps
