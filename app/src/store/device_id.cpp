#include "store/device_id.hpp"

#include <fcntl.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "fd_io.hpp"
#include "store/atomic_file.hpp"
#include "store/byte_view.hpp"
#include "store/data_dir.hpp"
#include "store/store_error.hpp"
#include "text.hpp"
#include "unique_fd.hpp"

namespace zorv::store {

std::optional<std::string> parse_device_id(std::string_view stored) {
  std::string_view trimmed = text::trim(stored);
  if (trimmed.size() != 64) return std::nullopt;
  if (trimmed.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return std::nullopt;
  return text::to_ascii_lower(trimmed);
}

namespace {

// An identifier file is small; anything longer is not an identifier and is not read whole.
constexpr std::size_t kMaxDeviceIdFileBytes = 4096;

enum class DeviceIdFile { kMissing, kUnreadable, kNotAnIdentifier };

struct StoredDeviceId {
  std::optional<std::string> id;
  DeviceIdFile status = DeviceIdFile::kMissing;  // when there is no id
};

// Opened non-blocking, so a FIFO in its place cannot hang start-up: only a regular file reads.
StoredDeviceId read_stored_device_id(const std::filesystem::path& file) {
  const UniqueFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (!fd.valid()) return {std::nullopt, errno == ENOENT ? DeviceIdFile::kMissing : DeviceIdFile::kUnreadable};
  auto bytes = read_regular_file_within(fd.get(), kMaxDeviceIdFileBytes);
  if (!bytes) {
    const bool too_long = bytes.error() == std::errc::file_too_large;
    return {std::nullopt, too_long ? DeviceIdFile::kNotAnIdentifier : DeviceIdFile::kUnreadable};
  }
  if (auto id = parse_device_id(*bytes)) return {std::move(id), DeviceIdFile::kMissing};
  return {std::nullopt, DeviceIdFile::kNotAnIdentifier};
}

}  // namespace

Result<std::string> load_device_id(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / kDeviceIdFileName;
  const StoredDeviceId stored = read_stored_device_id(file);
  if (stored.id) return *stored.id;
  std::array<std::uint8_t, 32> random{};
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    return Error{StoreCode::kRandomUnavailable, "no secure random bytes for a device identifier"};
  }
  std::string id = to_lower_hex(random);
  switch (stored.status) {
    case DeviceIdFile::kMissing:
      break;
    case DeviceIdFile::kUnreadable:
      // It may still hold the identifier the service knows: this run uses a new one, the file stays.
      return id;
    case DeviceIdFile::kNotAnIdentifier: {
      // Kept for whoever wants to know what it held; if it cannot be kept, it is not replaced.
      const std::filesystem::path aside = data_dir / kInvalidDeviceIdFileName;
      if (::rename(file.c_str(), aside.c_str()) != 0 && errno != ENOENT) return id;
      break;
    }
  }
  (void)write_file_atomically(file, id);
  return id;
}

}  // namespace zorv::store
