#include "mapper/payload_readers.hpp"

#include "decimal.hpp"
#include "text.hpp"

namespace zorv::mapper {
namespace {

void append_trimmed(std::vector<std::string>& out, std::string_view piece) {
  const std::string_view trimmed = text::trim(piece);
  if (!trimmed.empty()) out.emplace_back(trimmed);
}

}  // namespace

std::vector<std::string> read_string_list(const Json* value) {
  std::vector<std::string> out;
  if (value == nullptr) return out;
  if (value->is_string()) {
    std::string_view rest = value->get_ref<const std::string&>();
    while (true) {
      const std::size_t comma = rest.find(',');
      append_trimmed(out, rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  } else if (value->is_array()) {
    for (const Json& element : *value) {
      if (element.is_string()) append_trimmed(out, element.get_ref<const std::string&>());
    }
  }
  return out;
}

std::optional<std::string> first_string_of(const Json& value, std::initializer_list<KeyPath> paths) {
  for (KeyPath path : paths) {
    if (auto found = json::get_json_str(value, path)) return found;
  }
  return std::nullopt;
}

std::optional<std::int64_t> first_int_of(const Json& value, std::initializer_list<KeyPath> paths) {
  for (KeyPath path : paths) {
    if (auto found = json::get_json_int(value, path)) return found;
  }
  return std::nullopt;
}

bool read_insecure_flag(const Json& config) {
  static constexpr std::string_view kKeys[] = {"allowInsecure", "allow_insecure", "insecure"};
  for (std::string_view key : kKeys) {
    if (json::get_json_flag(config, {key}).value_or(false)) return true;
    if (json::get_json_flag(config, {"server", key}).value_or(false)) return true;
  }
  return false;
}

Result<ServerEndpoint, MapperError> read_server_endpoint(const Json& config) {
  std::optional<std::string> host = json::get_json_str(config, {"server", "host"});
  if (!host) return MapperError::invalid_field("server.host");
  const std::optional<std::int64_t> port = json::get_json_int(config, {"server", "port"});
  if (!port || *port < 1 || *port > 65535) return MapperError::invalid_field("server.port");
  return ServerEndpoint{std::move(*host), static_cast<std::uint16_t>(*port)};
}

std::optional<std::uint16_t> parse_port_text(std::string_view text) {
  const auto value = parse_decimal(text, {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = 65535});
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

Result<std::vector<std::string>, MapperError> map_server_ports(const std::vector<std::string>& entries) {
  std::vector<std::string> ranges;
  ranges.reserve(entries.size());
  for (const std::string& entry : entries) {
    const std::string_view whole = entry;
    const std::size_t dash = whole.find('-');
    const bool is_range = dash != std::string_view::npos;
    if (is_range && whole.find('-', dash + 1) != std::string_view::npos) {
      return MapperError::invalid_field("server.ports");
    }
    const auto first = parse_port_text(whole.substr(0, dash));
    const auto last = is_range ? parse_port_text(whole.substr(dash + 1)) : first;
    if (!first || !last || *first < 1 || *first > *last) return MapperError::invalid_field("server.ports");
    ranges.push_back(std::to_string(*first) + ":" + std::to_string(*last));
  }
  return ranges;
}

}  // namespace zorv::mapper
