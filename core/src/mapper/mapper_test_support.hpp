// Shared by the mapper's tests only: build an envelope around a config and map it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mapper/map_envelope.hpp"

// GoogleTest finds a value's printer by argument-dependent lookup, so this one stays in the
// namespace of MapperError (in mapper::testing it would go unseen and failures print raw bytes).
namespace zorv::mapper {

inline void PrintTo(const MapperError& error, std::ostream* out) {
  *out << (error.kind == MapperErrorKind::kUnsupportedTransport ? "UnsupportedTransport "
           : error.kind == MapperErrorKind::kInvalidField       ? "InvalidField "
                                                                : "Unresolved ")
       << '"' << error.text << '"';
}

}  // namespace zorv::mapper

namespace zorv::mapper::testing {

inline nlohmann::json envelope_of(std::string_view transport, std::string_view config_text) {
  return {{"transport", transport}, {"config", nlohmann::json::parse(config_text)}};
}

// Merges changes into a base config; a null leaf removes that member.
inline std::string merged(nlohmann::json base, const nlohmann::json& changes) {
  base.merge_patch(changes);
  return base.dump();
}

inline Result<SingBoxConfig, MapperError> map_config(std::string_view transport, std::string_view config_text) {
  return map_envelope(envelope_of(transport, config_text));
}

// The error of a payload that must not map; a mapped payload fails the test.
inline MapperError error_of(std::string_view transport, std::string_view config_text) {
  auto mapped = map_config(transport, config_text);
  EXPECT_FALSE(mapped.ok()) << "mapped unexpectedly";
  return mapped.ok() ? MapperError{} : mapped.error();
}

// The proxy outbound (always first) or the one endpoint of a mapped document.
inline const nlohmann::json& proxy_of(const SingBoxConfig& document) { return document.at("outbounds").at(0); }
inline const nlohmann::json& endpoint_of(const SingBoxConfig& document) { return document.at("endpoints").at(0); }

inline std::vector<std::string> excludes_of(const SingBoxConfig& document) {
  return document.at("inbounds").at(0).at("route_exclude_address").get<std::vector<std::string>>();
}

}  // namespace zorv::mapper::testing
