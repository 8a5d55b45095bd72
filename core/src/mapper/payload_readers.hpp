// Lenient reads of payload values that several protocol handlers share, on top of the JSON path
// readers: string lists in two spellings, the first of several alternative keys, port ranges.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "json/readers.hpp"
#include "mapper/mapper_error.hpp"
#include "result.hpp"

namespace zorv::mapper {

using zorv::json::Json;  // in full: a `json` declared in this namespace (nlohmann's, say) would hide ours
using zorv::json::KeyPath;

// A comma-separated text or an array of strings, each piece trimmed, empty pieces and non-string
// elements dropped. Absent, null and any other type give an empty list.
std::vector<std::string> read_string_list(const Json* value);

// The first path that holds a string (trimmed, not blank, not "null").
std::optional<std::string> first_string_of(const Json& value, std::initializer_list<KeyPath> paths);
// The first path that holds an integer (a JSON integer or a decimal text).
std::optional<std::int64_t> first_int_of(const Json& value, std::initializer_list<KeyPath> paths);

// True when "allowInsecure", "allow_insecure" or "insecure", at the top of the config or under
// "server", is a true flag.
bool read_insecure_flag(const Json& config);

// Port entries "n" or "n-m" to the "first:last" texts of a hop range, in order. Any bad entry
// fails the whole list with InvalidField "server.ports". Callers refuse lists over 16 entries.
Result<std::vector<std::string>, MapperError> map_server_ports(const std::vector<std::string>& entries);

// server.host (a string) and server.port (an integer in 1..65535), checked in that order.
struct ServerEndpoint {
  std::string host;
  std::uint16_t port = 0;
};
Result<ServerEndpoint, MapperError> read_server_endpoint(const Json& config);

// An unsigned 16-bit decimal text with an optional leading "+", nothing else.
std::optional<std::uint16_t> parse_port_text(std::string_view text);

}  // namespace zorv::mapper
