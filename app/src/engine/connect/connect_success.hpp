// What a proven tunnel changes in the store: the statistics of the network it came up on, the
// configuration's last use, its auth-rejected mark, and the active session.
#pragma once

#include <cstdint>

#include "select/records.hpp"
#include "store/store_data.hpp"

namespace zorv::engine {

// Connect times enter the averages within this range: a wall clock stepping back (or far ahead)
// during an attempt must not make one configuration look fastest for ever.
inline constexpr std::int64_t kMaxConnectSampleMs = 600'000;

// The success counted for `record` on the network `profile_id` with `connect_ms` as the sample of
// both averages (clamped to 0..600000 ms), at `now`. The caller holds the store lock.
void record_connect_success(store::StoreData& data, const ConfigRecord& record, const std::string& profile_id,
                            std::int64_t connect_ms, std::int64_t now);

// 0.8 of the old average and 0.2 of the sample; the sample itself when there was none.
double next_connect_average(const std::optional<double>& average, double sample);

}  // namespace zorv::engine
