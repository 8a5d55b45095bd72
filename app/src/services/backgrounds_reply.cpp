/*
 * Reads a backgrounds reply in three steps: check status and schema, pick one photo size for the
 * whole reply, then overwrite each node's day and night from that size. Nodes are changed in place
 * in the freshly parsed list.
 */
#include "services/backgrounds_reply.hpp"

#include <string>

#include "services/reply_members.hpp"

namespace zorv::services {

std::int64_t choose_photo_size(const nlohmann::json& sizes) {
  std::optional<std::int64_t> largest;
  if (sizes.is_array()) {
    for (const nlohmann::json& element : sizes) {
      const auto size = integer_value(element);
      // The range is checked before comparing, so with 640, 1280 and 5000 the oversized 5000 is
      // skipped and 1280 wins.
      if (!size || *size < 1 || *size > kLargestPhotoSize) continue;
      if (!largest || *size > *largest) largest = size;
    }
  }
  return largest.value_or(kDefaultPhotoSize);
}

void apply_photo_size(store::Background& background, std::string_view size_key) {
  // The fallback below dereferences begin(), which is only valid when there is at least one photo
  // size.
  if (background.photos.empty()) return;
  auto it = background.photos.find(std::string(size_key));
  if (it == background.photos.end()) it = background.photos.begin();
  const store::PhotoVariants& variants = it->second;
  if (variants.day) background.day = variants.day;
  if (variants.night) background.night = variants.night;
}

std::optional<std::vector<store::Background>> read_backgrounds_reply(std::uint16_t status, const nlohmann::json& body) {
  if (!is_success(status) || !body.is_object()) return std::nullopt;
  if (integer_value(member(body, "schemaVersion")) != 1) return std::nullopt;

  std::vector<store::Background> list = store::parse_backgrounds(member(body, "nodes"));
  const std::string size_key = std::to_string(choose_photo_size(member(body, "sizes")));
  for (store::Background& background : list) apply_photo_size(background, size_key);
  return list;
}

}  // namespace zorv::services
