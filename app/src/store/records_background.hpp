// The location photos that the service announced, stored and read from its replies alike.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.hpp"
#include "store/store_codec.hpp"

namespace zorv::store {

// The pictures of one size; every field optional and defaulted. The client uses day and night
// only and keeps the AVIF addresses as read.
struct PhotoVariants {
  std::optional<std::string> day;
  std::optional<std::string> night;
  std::optional<std::string> avif_day;
  std::optional<std::string> avif_night;

  friend bool operator==(const PhotoVariants&, const PhotoVariants&) = default;
};

// By picture size as decimal text; ordered by bytes, so "1200" comes before "941".
using PhotoMap = std::map<std::string, PhotoVariants>;

struct Background {
  std::string name{};  // the location node's name, matched without ASCII case
  std::string country_code{};
  std::string city{};
  std::optional<std::string> day{};
  std::optional<std::string> night{};
  PhotoMap photos{};

  friend bool operator==(const Background&, const Background&) = default;
};

ZORV_STORE_DECLARE_CODEC(PhotoVariants);
ZORV_STORE_DECLARE_CODEC(Background);

// One element of a reply's `nodes`, by the store's field rules (a repeated key has kept its last
// value in the parsed reply). The caller skips an element that fails.
Result<Background> parse_background(const nlohmann::json& value);
// A location list is a few dozen places; each node may cost two downloads.
inline constexpr std::size_t kMaxBackgroundNodes = 200;

// The elements of `nodes` that read, in order, up to kMaxBackgroundNodes of them; a failing
// element is dropped, not the rest.
std::vector<Background> parse_backgrounds(const nlohmann::json& nodes);
Result<PhotoMap> parse_photo_variants(const nlohmann::json& value);

}  // namespace zorv::store
