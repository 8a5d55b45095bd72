// The device identifier: 64 hexadecimal digits kept in "device-id", by which the service knows
// this installation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace zorv::store {

// A stored identifier: trimmed, exactly 64 hex digits of either case; the lower-case form.
std::optional<std::string> parse_device_id(std::string_view stored);

// The identifier from "device-id" in data_dir; otherwise a new random one. Only a missing file is
// simply written (atomically); a file whose text is no identifier is first kept as
// "device-id.invalid"; one that cannot be read (permissions, not a regular file) is left alone and
// the new identifier lasts this run only. A failed write only means a new identifier at the next
// start. Fails ("RANDOM_UNAVAILABLE") only when the system has no secure random bytes to give;
// start-up then ends.
Result<std::string> load_device_id(const std::filesystem::path& data_dir);

}  // namespace zorv::store
