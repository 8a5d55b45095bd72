// The error codes of start-up and the shell's own pieces, and their texts, in one table.
#pragma once

#include <string_view>
#include <utility>

#include "result.hpp"

namespace zorv::startup {

enum class StartupCode {
  // the single-instance socket
  kSocketPath,
  kSocket,
  kBind,
  kListen,
  // the data-directory lock
  kAlreadyRunning,
  kLockFailed,
  // the page's schemes
  kNotAllowed,
  kBrotli,
};

inline constexpr std::pair<StartupCode, std::string_view> kStartupCodeTexts[] = {
    {StartupCode::kSocketPath, "SOCKET_PATH"},
    {StartupCode::kSocket, "SOCKET"},
    {StartupCode::kBind, "BIND"},
    {StartupCode::kListen, "LISTEN"},
    {StartupCode::kAlreadyRunning, "ALREADY_RUNNING"},
    {StartupCode::kLockFailed, "LOCK_FAILED"},
    {StartupCode::kNotAllowed, "NOT_ALLOWED"},
    {StartupCode::kBrotli, "BROTLI"},
};
constexpr std::string_view code_text(StartupCode code) { return text_in_table(kStartupCodeTexts, code); }

}  // namespace zorv::startup
