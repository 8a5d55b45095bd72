#include "services/backgrounds_reply.hpp"

#include <string>

#include "services/reply_values.hpp"

namespace zorv::services {

std::int64_t choose_photo_size(const nlohmann::json& sizes) {
  std::optional<std::int64_t> largest;
  if (sizes.is_array()) {
    for (const nlohmann::json& element : sizes) {
      const auto size = integer_value(element);
      if (!size || *size < 1 || *size > kLargestPhotoSize) continue;
      if (!largest || *size > *largest) largest = size;
    }
  }
  return largest.value_or(kDefaultPhotoSize);
}

void apply_photo_size(store::Background& background, std::string_view size_key) {
  if (background.photos.empty()) return;
  auto it = background.photos.find(std::string(size_key));
  if (it == background.photos.end()) it = background.photos.begin();
  const store::PhotoVariants& variants = it->second;
  if (variants.day) background.day = variants.day;
  if (variants.night) background.night = variants.night;
}

std::optional<std::vector<store::Background>> read_backgrounds_reply(std::uint16_t status,
                                                                     const nlohmann::json& body) {
  if (!is_success_status(status) || !body.is_object()) return std::nullopt;
  const auto schema = body.find("schemaVersion");
  if (schema == body.end() || integer_value(*schema) != 1) return std::nullopt;

  const auto nodes = body.find("nodes");
  std::vector<store::Background> list =
      nodes == body.end() ? std::vector<store::Background>{} : store::parse_backgrounds(*nodes);
  const auto sizes = body.find("sizes");
  const std::string size_key =
      std::to_string(sizes == body.end() ? kDefaultPhotoSize : choose_photo_size(*sizes));
  for (store::Background& background : list) apply_photo_size(background, size_key);
  return list;
}

}  // namespace zorv::services
