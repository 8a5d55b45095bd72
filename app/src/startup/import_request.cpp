/*
 * Writes the request as JSON by hand, which fixes the key order; both texts go through
 * append_json_string for quoting and escaping.
 */
#include "startup/import_request.hpp"

#include "json/json_string.hpp"

namespace zorv::startup {

std::string serialize_import_request(const ImportRequest& request) {
  std::string out = "{\"text\":";
  json::append_json_string(out, request.text);
  out += ",\"fileName\":";
  // A name that is present but empty is written as "", distinct from null.
  if (request.file_name) {
    json::append_json_string(out, *request.file_name);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

}  // namespace zorv::startup
