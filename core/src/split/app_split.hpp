// Split tunnelling by application, applied to the mapped sing-box document before it is written:
// only the chosen programs (and the client's own probes) use the tunnel, everything else leaves
// directly, and a Telegram client's connections to port 2053 bypass the tunnel.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "helper_protocol/split_app.hpp"
#include "mapper/mapper_error.hpp"
#include "result.hpp"

namespace zorv::split {

inline constexpr std::size_t kMaxSplitApps = 200;
inline constexpr int kTelegramDirectPort = 2053;
inline constexpr std::string_view kDirectOutbound = "direct";

// "^" and the directory path with \ . + * ? ( ) | [ ] { } ^ $ escaped; the trailing "/" stays, so
// the pattern matches every program under the directory.
std::string escape_path_regex(std::string_view directory_path);

// Zero, one or two rules: the directories' "process_path_regex" rule first, then the programs'
// "process_path" rule, each with the outbound and, when asked, "port": [2053].
std::vector<nlohmann::json> build_app_rules(const std::vector<helper_protocol::SplitApp>& apps,
                                            std::string_view outbound, bool with_port);

// Fails with InvalidField "split.apps" (more than 200), "split.path" (the first invalid path),
// "route" (no route object) or "route.final" (final missing, empty or "direct"), in that order, and
// then leaves the document as it was. No applications: the document is not touched.
Result<void, mapper::MapperError> apply_app_split(nlohmann::json& document,
                                                  const std::vector<helper_protocol::SplitApp>& apps);

}  // namespace zorv::split
