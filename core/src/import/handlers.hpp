// One handler per input format; import_config picks at most one and passes its answer back
// unchanged. Every handler is pure, never throws, and receives valid UTF-8 (the entry refuses
// anything else).
//
// Shared helpers a handler should build on instead of repeating them:
//   share_link.hpp       split_share_link, percent_decode_component, query_value / query_value_lowered,
//                        has_non_empty / has_non_blank (non-empty: length > 0; non-blank: not empty
//                        after trimming white space)
//   host_check.hpp       is_valid_host, is_dotted_ipv4, is_ipv6_like, require_valid_host
//   link_options.hpp     collect_known_params (or KnownKeyLists, the allocation-free form),
//                        missing_sni_error, reject_cert_pin_params, parse_query_flag, parse_alpn_list
//   display_text.hpp     clean_display_name, format_endpoint_label
//   base64_lenient.hpp   decode_base64_lenient (URL-safe or standard, padding optional)
//   tls_params.hpp       read_tls_params, is_tls_param_set, kTlsParamKeys
//   transport_params.hpp read_transport_params, read_grpc_params (ws / httpupgrade / grpc blocks)
//   import_preview.hpp   finish_link_import (the last step of a split-link handler),
//                        build_import_preview (when a handler computes name and label itself)
//   config_payload.hpp   make_config_payload, for handlers that fill ImportPreview themselves
//   text.hpp             trim, ASCII case folding, counting and cutting in scalar values
// Config objects are nlohmann::json (sorted keys), so payload text is stable whatever the
// insertion order.
#pragma once

#include <optional>
#include <string_view>

#include "import/import_preview.hpp"
#include "import/share_link.hpp"

namespace zorv::importer {

// Links taken as the whole trimmed line, scheme as written ("VMESS://..." reaches the handler as is).
ImportResult import_vmess_link(std::string_view line);        // "vmess"
ImportResult import_shadowsocks_link(std::string_view line);  // "ss"
ImportResult import_amnezia_link(std::string_view line);      // "vpn"

// Links already split by split_share_link; a split failure never reaches them.
ImportResult import_vless_link(const ShareLink& link);      // "vless"
ImportResult import_trojan_link(const ShareLink& link);     // "trojan"
ImportResult import_tuic_link(const ShareLink& link);       // "tuic"
ImportResult import_hysteria2_link(const ShareLink& link);  // "hysteria2", "hy2"

// Whole texts: the text after the byte-order mark is dropped and white space is trimmed, with the
// file name when the input came from a file (only read for naming and its ending).
ImportResult import_wireguard_file(std::string_view text,
                                   std::optional<std::string_view> file_name);  // INI with [Interface]
ImportResult import_openvpn_profile(std::string_view text,
                                    std::optional<std::string_view> file_name);  // ".ovpn" or content signs

}  // namespace zorv::importer
