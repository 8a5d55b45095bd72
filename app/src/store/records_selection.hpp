// What the user chose to connect to: the automatic choice, one location or one imported
// configuration. Written {"mode":"auto"} or {"mode":...,"id":...}; the state snapshot writes it
// with the same codec.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.hpp"
#include "store/store_codec.hpp"

namespace zorv::store {

enum class SelectionMode { kAuto, kLocation, kImported };

std::string_view selection_mode_name(SelectionMode mode);  // "auto", "location", "imported"

template <>
struct EnumTexts<SelectionMode> {
  static constexpr std::string_view type_name = "SelectionMode";
  static constexpr std::array values = {SelectionMode::kAuto, SelectionMode::kLocation, SelectionMode::kImported};
  static std::string_view text(SelectionMode value) { return selection_mode_name(value); }
};

struct Selection {
  SelectionMode mode = SelectionMode::kAuto;
  // The location identifier or the imported configuration's configId; always empty for auto.
  // Any text, the empty one included, is kept unchecked.
  std::string id;

  static Selection automatic() { return {}; }
  static Selection location(std::string location_id) { return {SelectionMode::kLocation, std::move(location_id)}; }
  static Selection imported(std::string config_id) { return {SelectionMode::kImported, std::move(config_id)}; }

  friend bool operator==(const Selection&, const Selection&) = default;
};

ZORV_STORE_DECLARE_CODEC(Selection);

// The `select` command's argument. A fault's detail is shown to the page; a value of the wrong
// JSON type names the expected form "adjacently tagged enum Selection".
Result<Selection> parse_selection(const nlohmann::json& value);

void serialize_selection(zorv::json::OrderedJsonWriter& writer, const Selection& selection);

}  // namespace zorv::store
