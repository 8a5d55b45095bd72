// The location photos: the service's list, kept in the store, and the pictures, downloaded once
// each into the cache folder that the page reads. Silent: failures leave what is stored and cached.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

inline constexpr std::int64_t kBackgroundsFreshnessMs = 86'400'000;
inline constexpr std::chrono::seconds kBackgroundsRequestTimeout{15};
inline constexpr std::string_view kBackgroundsPath = "/client/location-backgrounds";
// A larger picture is cut off while it arrives and never written.
inline constexpr std::size_t kLargestPictureBytes = 8'388'608;
// Pictures are never deleted, so a service that keeps renaming them would fill the disk: no
// download starts once the folder holds this much, and none is written that would pass it.
inline constexpr std::uintmax_t kPicturesFolderLimitBytes = 268'435'456;

// Asks when forced or when the list is 24 h old or missing; then downloads, one at a time, the
// day and night pictures that are not cached yet (until the folder is full) and stores the new list. Without a cache
// folder the list is stored and nothing is downloaded.
asio::awaitable<void> refresh_backgrounds(Engine& engine, bool force);

}  // namespace zorv::engine
