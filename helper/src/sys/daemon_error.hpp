// The daemon's own error codes, for failures that end in a log line, an exit status or the text of
// a reply; the replies' codes are the protocol's (helper_protocol/records.hpp).
#pragma once

#include <string_view>
#include <utility>

#include "result.hpp"

namespace zorv::helper {

enum class DaemonCode { kBindFailed, kInstallFailed, kThreadFailed, kUnitWriteFailed, kWriteFailed };

inline constexpr std::pair<DaemonCode, std::string_view> kDaemonCodeTexts[] = {
    {DaemonCode::kBindFailed, "BIND_FAILED"},     {DaemonCode::kInstallFailed, "INSTALL_FAILED"},
    {DaemonCode::kThreadFailed, "THREAD_FAILED"}, {DaemonCode::kUnitWriteFailed, "UNIT_WRITE_FAILED"},
    {DaemonCode::kWriteFailed, "WRITE_FAILED"},
};
constexpr std::string_view code_text(DaemonCode code) { return text_in_table(kDaemonCodeTexts, code); }

}  // namespace zorv::helper
