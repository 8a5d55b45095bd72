// The texts a preview shows: the suggested name and the endpoint label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::importer {

// Control characters (C0, DEL, C1) and bidirectional embeddings, overrides and isolates removed, trimmed, cut to 64
// scalar values, trimmed again; nothing left gives absent.
std::optional<std::string> clean_display_name(std::optional<std::string_view> name);

// "host:port", or "[host]:port" when the host holds ":".
std::string format_endpoint_label(std::string_view host, std::uint16_t port);

}  // namespace zorv::importer
