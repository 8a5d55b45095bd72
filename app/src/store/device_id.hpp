// The device identifier: 64 hexadecimal digits kept in "device-id", by which the service knows
// this installation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::store {

// A stored identifier: trimmed, exactly 64 hex digits of either case; the lower-case form.
std::optional<std::string> parse_device_id(std::string_view stored);

// The identifier from "device-id" in data_dir; otherwise a new random one, written atomically.
// Cannot fail: a failed write only means a new identifier at the next start.
std::string load_device_id(const std::filesystem::path& data_dir);

}  // namespace zorv::store
