// VLESS share links: the accepted combinations of security, network and flow become an XRAY payload.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "import/import_preview.hpp"
#include "import/share_link.hpp"

namespace zorv::importer {

// Keys every VLESS link may carry; the TLS keys and the transport's keys are added per link.
inline constexpr std::array<std::string_view, 9> kVlessParamKeys = {"type", "security", "encryption", "sni",       "fp",
                                                                    "pbk",  "sid",      "flow",       "headertype"};

inline constexpr std::string_view kVisionFlow = "xtls-rprx-vision";

// REALITY over "tcp" or "grpc", after the common checks of the link; `uuid` is already checked.
ImportResult build_vless_reality(const ShareLink& link, std::string_view uuid, std::uint16_t port,
                                 std::string_view network, std::string_view flow);

// "type=<network>, security=<security>", the security written "none" when empty.
ImportError unsupported_pair_error(std::string_view network, std::string_view security);

}  // namespace zorv::importer
