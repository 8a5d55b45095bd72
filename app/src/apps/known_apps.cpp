#include "apps/known_apps.hpp"

#include <algorithm>

namespace zorv::apps {
namespace {

using Names = std::span<const std::string_view>;

constexpr std::string_view kCode[] = {"code", "com.visualstudio.code", "visual-studio-code"};
constexpr std::string_view kCursor[] = {"cursor", "co.anysphere.cursor"};
constexpr std::string_view kWindsurf[] = {"windsurf"};
constexpr std::string_view kZed[] = {"zed", "dev.zed.zed"};
constexpr std::string_view kWarp[] = {"warp-terminal", "dev.warp.warp"};
constexpr std::string_view kLmStudio[] = {"lm-studio", "lmstudio"};
constexpr std::string_view kJetbrainsToolbox[] = {"jetbrains-toolbox"};
constexpr std::string_view kIntellij[] = {"jetbrains-idea", "jetbrains-idea-ce",
                                          "com.jetbrains.intellij-idea-community",
                                          "com.jetbrains.intellij-idea-ultimate"};
constexpr std::string_view kPycharm[] = {"jetbrains-pycharm", "jetbrains-pycharm-ce", "com.jetbrains.pycharm-community",
                                         "com.jetbrains.pycharm-professional"};
constexpr std::string_view kGithubDesktop[] = {"github-desktop", "io.github.shiftey.desktop"};
constexpr std::string_view kDockerDesktop[] = {"docker-desktop"};
constexpr std::string_view kChrome[] = {"google-chrome", "com.google.chrome", "chrome"};
constexpr std::string_view kChromium[] = {"chromium", "chromium-browser", "chromium_chromium", "org.chromium.chromium"};
constexpr std::string_view kFirefox[] = {"firefox", "firefox_firefox", "org.mozilla.firefox", "firefox-esr"};
constexpr std::string_view kBrave[] = {"brave-browser", "com.brave.browser"};
constexpr std::string_view kEdge[] = {"microsoft-edge", "com.microsoft.edge"};
constexpr std::string_view kOpera[] = {"opera", "com.opera.opera"};
constexpr std::string_view kVivaldi[] = {"vivaldi-stable", "com.vivaldi.vivaldi", "vivaldi"};
constexpr std::string_view kLibrewolf[] = {"librewolf", "io.gitlab.librewolf-community"};
constexpr std::string_view kZen[] = {"zen", "app.zen_browser.zen"};
constexpr std::string_view kTorBrowser[] = {"torbrowser", "torbrowser-launcher", "org.torproject.torbrowser-launcher",
                                            "start-tor-browser"};
constexpr std::string_view kProtonMail[] = {"proton-mail", "ch.protonmail.protonmail-desktop"};
constexpr std::string_view kElement[] = {"element-desktop", "im.riot.riot", "element"};
constexpr std::string_view kQbittorrent[] = {"org.qbittorrent.qbittorrent", "qbittorrent"};
constexpr std::string_view kTransmission[] = {"transmission-gtk", "transmission-qt", "com.transmissionbt.transmission"};
constexpr std::string_view kTelegram[] = {"telegram-desktop", "org.telegram.desktop",
                                          "telegram-desktop_telegram-desktop", "telegram"};
constexpr std::string_view kDiscord[] = {"discord", "com.discordapp.discord", "discord_discord"};
constexpr std::string_view kSignal[] = {"signal-desktop", "org.signal.signal", "signal-desktop_signal-desktop"};
constexpr std::string_view kViber[] = {"viber", "com.viber.viber"};
constexpr std::string_view kWhatsapp[] = {"whatsapp-for-linux", "com.github.eneshecan.whatsappforlinux",
                                          "io.github.mimbrero.whatsappdesktop", "whatsapp-desktop-linux"};
constexpr std::string_view kSlack[] = {"slack", "com.slack.slack", "slack_slack"};
constexpr std::string_view kTeams[] = {"teams-for-linux", "com.github.ismaelmartinez.teams_for_linux"};
constexpr std::string_view kSkype[] = {"skypeforlinux", "com.skype.client", "skype"};
constexpr std::string_view kZoom[] = {"zoom", "us.zoom.zoom", "zoom_zoom"};
constexpr std::string_view kCaprine[] = {"caprine", "com.sindresorhus.caprine"};
constexpr std::string_view kSpotify[] = {"spotify", "com.spotify.client", "spotify_spotify"};
constexpr std::string_view kYoutubeMusic[] = {"youtube-music", "com.github.th_ch.youtube_music"};
constexpr std::string_view kFreetube[] = {"freetube", "io.freetubeapp.freetube"};
constexpr std::string_view kHeroic[] = {"com.heroicgameslauncher.hgl", "heroic"};
constexpr std::string_view kRoblox[] = {"roblox", "org.vinegarhq.sober"};
constexpr std::string_view kFigma[] = {"figma-linux", "io.github.figma_linux.figma_linux"};
constexpr std::string_view kNotion[] = {"notion-app", "notion-app-enhanced", "notion"};
constexpr std::string_view kObsidian[] = {"obsidian", "md.obsidian.obsidian"};
constexpr std::string_view kDropbox[] = {"dropbox", "com.dropbox.client"};
constexpr std::string_view kInsync[] = {"insync"};

constexpr std::array<Names, kKnownAppGroupCount> kKnownAppGroups = {
    kCode,       kCursor,       kWindsurf,      kZed,           kWarp,      kLmStudio, kJetbrainsToolbox,
    kIntellij,   kPycharm,      kGithubDesktop, kDockerDesktop, kChrome,    kChromium, kFirefox,
    kBrave,      kEdge,         kOpera,         kVivaldi,       kLibrewolf, kZen,      kTorBrowser,
    kProtonMail, kElement,      kQbittorrent,   kTransmission,  kTelegram,  kDiscord,  kSignal,
    kViber,      kWhatsapp,     kSlack,         kTeams,         kSkype,     kZoom,     kCaprine,
    kSpotify,    kYoutubeMusic, kFreetube,      kHeroic,        kRoblox,    kFigma,    kNotion,
    kObsidian,   kDropbox,      kInsync,
};

}  // namespace

std::span<const Names> known_app_groups() { return kKnownAppGroups; }

bool is_known_app_name(std::string_view key) {
  return std::ranges::any_of(kKnownAppGroups,
                             [&](Names group) { return std::ranges::find(group, key) != group.end(); });
}

}  // namespace zorv::apps
