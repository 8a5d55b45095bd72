#include "store/records_background.hpp"

#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

constexpr std::array kPhotoVariantsFields = {
    field<&PhotoVariants::day>("day", kDefaulted),
    field<&PhotoVariants::night>("night", kDefaulted),
    field<&PhotoVariants::avif_day>("avifDay", kDefaulted),
    field<&PhotoVariants::avif_night>("avifNight", kDefaulted),
};
constexpr RecordForm<PhotoVariants> kPhotoVariantsForm{"PhotoVariants", kPhotoVariantsFields};

constexpr std::array kBackgroundFields = {
    field<&Background::name>("name", kDefaulted),   field<&Background::country_code>("countryCode", kDefaulted),
    field<&Background::city>("city", kDefaulted),   field<&Background::day>("day", kDefaulted),
    field<&Background::night>("night", kDefaulted), field<&Background::photos>("photos", kDefaulted),
};
constexpr RecordForm<Background> kBackgroundForm{"Background", kBackgroundFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(PhotoVariants, kPhotoVariantsForm)
ZORV_STORE_RECORD_CODEC(Background, kBackgroundForm)

Result<Background> parse_background(const nlohmann::json& value) { return read_json_value_as<Background>(value); }

std::vector<Background> parse_backgrounds(const nlohmann::json& nodes) {
  std::vector<Background> out;
  if (!nodes.is_array()) return out;
  for (const nlohmann::json& node : nodes) {
    if (out.size() == kMaxBackgroundNodes) break;
    if (auto background = parse_background(node)) out.push_back(std::move(*background));
  }
  return out;
}

Result<PhotoMap> parse_photo_variants(const nlohmann::json& value) { return read_json_value_as<PhotoMap>(value); }

}  // namespace zorv::store
