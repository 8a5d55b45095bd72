// The one failure of the mapper: a refused transport or feature, a payload field it cannot use,
// or (only where host names are looked up) a server name that did not resolve.
#pragma once

#include <string>
#include <string_view>

namespace zorv::mapper {

enum class MapperErrorKind {
  kUnsupportedTransport,  // text: the transport name, or the refused feature ("XHTTP", "openvpn verb")
  kInvalidField,          // text: the payload's dotted field name ("server.host")
  kUnresolved,            // text: empty
};

struct MapperError {
  MapperErrorKind kind = MapperErrorKind::kInvalidField;
  std::string text;

  static MapperError unsupported_transport(std::string_view what) {
    return {MapperErrorKind::kUnsupportedTransport, std::string(what)};
  }
  static MapperError invalid_field(std::string_view field) {
    return {MapperErrorKind::kInvalidField, std::string(field)};
  }
  static MapperError unresolved() { return {MapperErrorKind::kUnresolved, {}}; }

  friend bool operator==(const MapperError&, const MapperError&) = default;
};

// The daemon's text of an error ("invalid configuration field: server.host"). The desktop program
// switches on the kind and never shows this text.
void format_mapper_error(const MapperError& error, std::string& out);
std::string format_mapper_error(const MapperError& error);

}  // namespace zorv::mapper
