// Installs the privileged daemon from the copy inside the program's AppImage: both programs are
// copied out of the read-only mount into a private scratch directory, and polkit's pkexec runs the
// copied daemon's "install" as root.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "process.hpp"
#include "result.hpp"
#include "sys/environment.hpp"

namespace zorv::sys {

// kInstallFailed carries the answer itself in the detail: the system's text of what failed,
// prefixed by the program's name for a failed copy.
enum class InstallerCode { kNotAppImage, kInstallCancelled, kInstallFailed };

inline constexpr std::pair<InstallerCode, std::string_view> kInstallerCodeTexts[] = {
    {InstallerCode::kNotAppImage, "NOT_APPIMAGE"},
    {InstallerCode::kInstallCancelled, "INSTALL_CANCELLED"},
    {InstallerCode::kInstallFailed, "INSTALL_FAILED"},
};
constexpr std::string_view code_text(InstallerCode code) { return text_in_table(kInstallerCodeTexts, code); }

// The text the page gets for an installer error: the code, or for kInstallFailed the detail.
std::string installer_error_answer(const Error& error);

inline constexpr std::string_view kAppImageProgramsDir = "usr/lib/zorv-vpn";
inline constexpr std::string_view kHelperProgramName = "zorv-vpn-helper";
inline constexpr std::string_view kSingBoxProgramName = "sing-box";
inline constexpr std::string_view kScratchPrefix = "zorv-vpn-install-";
// By its absolute path: a search of PATH would let whatever the user's PATH names first ask for
// the administrator's password.
inline constexpr std::string_view kPkexecPath = "/usr/bin/pkexec";

// APPDIR, the AppImage runtime's mount directory. Unset, not UTF-8, empty or relative is no
// AppImage: a relative one would make pkexec run whatever the working directory holds.
std::optional<std::string> appimage_mount_dir(const Environment& environment);

// TMPDIR when it is absolute, else "/tmp".
std::string installer_temp_dir(const Environment& environment);

// Copies the daemon, then sing-box (each keeping its permission bits) from <mount>/usr/lib/zorv-vpn
// into <temp>/zorv-vpn-install-<uuid>, made 0700 and exclusively, so no other account can swap the
// program before root runs it; runs `<pkexec> <scratch>/zorv-vpn-helper install <scratch>` with the
// program's own streams and no time limit; removes the scratch directory on every path. Blocks
// while pkexec runs: call it on the blocking pool. Tests pass a stand-in pkexec.
Status run_helper_installer(std::string_view mount_dir, std::string_view temp_dir, ProcessRunner& runner,
                            std::string_view pkexec = kPkexecPath);

}  // namespace zorv::sys
