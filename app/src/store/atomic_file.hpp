// The one way the client replaces a file's contents: a sibling temporary file, written in full,
// flushed to disk and renamed over the target, so a crash or a full disk leaves the target as it was.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "result.hpp"

namespace zorv::store {

// The sibling temporary file of a target: the extension replaced by "tmp" (store.json ->
// store.tmp), or ".tmp" appended when the name has none (device-id -> device-id.tmp,
// .hidden -> .hidden.tmp). Targets differing only in their extension share it.
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Writes the bytes to the temporary file (mode 0600) and renames it over the target. Returns the
// first operating-system error; on failure the target is untouched and the temporary file stays.
// Callers must not write one target, or two targets sharing a temporary file, at the same time.
Result<void, std::error_code> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace zorv::store
