// The reply headers that describe a server list, each read on its own: an unreadable header only
// leaves its own field empty.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::server_lists {

inline constexpr std::size_t kMaxTitleScalars = 64;
inline constexpr std::size_t kMaxNodeTierMembers = 100;
inline constexpr std::size_t kMaxNodeTierKeyScalars = 64;
inline constexpr std::size_t kMaxNodeSelectionBytes = 32'768;
inline constexpr std::size_t kMaxNodeSelectionMembers = 200;
inline constexpr std::size_t kMaxNodeSelectionKeyScalars = 150;

// "profile-title": optionally "base64:" (any case); control characters dropped, trimmed, cut to
// 64 characters; none when nothing is left.
std::optional<std::string> read_list_title(std::string_view value);

// "subscription-userinfo": the first "expire=<seconds>" part above 0, in ms. A part whose ms do
// not fit in 64 bits is passed over like an unreadable one.
std::optional<std::int64_t> read_list_expiry(std::string_view value);

// "zorv-access": trimmed, ASCII lower case.
std::string read_list_access(std::string_view value);

// "zorv-node-tiers": of a JSON object's first 100 members (in key order), those whose value is
// "VIP" or "PREMIUM" in any case and whose key has at most 64 characters; stored upper case.
std::map<std::string, std::string> read_node_tiers(std::string_view value);

// "zorv-node-selection": of a JSON object of at most 32768 bytes, the boolean members among the
// first 200 whose key has 1 to 150 characters.
std::map<std::string, bool> read_node_selection(std::string_view value);

}  // namespace zorv::server_lists
