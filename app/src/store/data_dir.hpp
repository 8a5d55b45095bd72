// The per-user data directory that holds the client's own files.
#pragma once

#include <filesystem>
#include <string_view>

#include "sys/environment.hpp"

namespace zorv::store {

inline constexpr std::string_view kDataDirName = "zorv-vpn";
inline constexpr std::string_view kStoreFileName = "store.json";
inline constexpr std::string_view kVaultKeyFileName = "vault.key";
inline constexpr std::string_view kDeviceIdFileName = "device-id";
// Where a device-id file whose text is no identifier is kept before a new one is written.
inline constexpr std::string_view kInvalidDeviceIdFileName = "device-id.invalid";

// The data directory the environment names, without touching the file system.
std::filesystem::path choose_data_dir(const sys::Environment& environment);

// The data directory from the environment and the password entry of the real user id. A missing
// directory is created with its parents and set to 0700; an existing path is left as it is.
// Never fails: a directory that cannot be made shows up later as a failed file access.
std::filesystem::path resolve_data_dir();

}  // namespace zorv::store
