#include "store/usage_day.hpp"

#include <chrono>
#include <cstdio>

namespace zorv::store {

std::string usage_day_text(std::int64_t now_ms) {
  using namespace std::chrono;
  const sys_days day = floor<days>(sys_time<milliseconds>{milliseconds{now_ms + kUsageDayOffsetMs}});
  const year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace zorv::store
