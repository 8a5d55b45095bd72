// The service's announcement of further API origins ("/client/api-mirrors").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api/http_types.hpp"

namespace zorv::services {

inline constexpr std::size_t kMirrorsBodyLimitBytes = 16'384;
inline constexpr std::size_t kMaxAnnouncedOrigins = 8;

// The normalised origins of an acceptable reply: 2xx, a body of at most 16384 bytes that is a
// JSON object with "schemaVersion" the integer 1 and an "origins" array whose texts normalise to
// 1 to 8 origins (others are dropped, repeats kept). None for anything else, so the next origin
// is asked.
std::optional<std::vector<std::string>> read_api_mirrors_reply(const api::HttpResponse& response);

}  // namespace zorv::services
