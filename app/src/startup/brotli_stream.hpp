// One Brotli stream (RFC 7932) decoded whole: how the embedded page files are served.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "result.hpp"
#include "startup/startup_error.hpp"

namespace zorv::startup {

Result<std::string> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace zorv::startup
