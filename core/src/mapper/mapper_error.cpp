#include "mapper/mapper_error.hpp"

namespace zorv::mapper {

void format_mapper_error(const MapperError& error, std::string& out) {
  switch (error.kind) {
    case MapperErrorKind::kUnsupportedTransport:
      out += "unsupported transport: ";
      out += error.text;
      return;
    case MapperErrorKind::kInvalidField:
      out += "invalid configuration field: ";
      out += error.text;
      return;
    case MapperErrorKind::kUnresolved:
      out += "server address did not resolve";
      return;
  }
}

std::string format_mapper_error(const MapperError& error) {
  std::string out;
  format_mapper_error(error, out);
  return out;
}

}  // namespace zorv::mapper
