// The service's list of location photos ("/client/location-backgrounds") as the client keeps it:
// every node that reads, with its day and night pictures taken from the one size the client uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/records_background.hpp"

namespace zorv::services {

inline constexpr std::int64_t kDefaultPhotoSize = 941;
inline constexpr std::int64_t kLargestPhotoSize = 4096;

// The largest element of `sizes` that is an integer from 1 to 4096; 941 when there is none or
// `sizes` is not an array.
std::int64_t choose_photo_size(const nlohmann::json& sizes);

// Day and night from the photos of `size_key`; without that size, from the size whose key sorts
// first; without photos the node keeps its own. A variant without a picture keeps the node's.
void apply_photo_size(store::Background& background, std::string_view size_key);

// The nodes of a usable reply (2xx, an object, "schemaVersion" the integer 1) with the size
// applied; none for an unusable one. "nodes" that is not an array gives an empty list.
std::optional<std::vector<store::Background>> read_backgrounds_reply(std::uint16_t status, const nlohmann::json& body);

}  // namespace zorv::services
