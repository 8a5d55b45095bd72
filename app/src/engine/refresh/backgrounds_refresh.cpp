#include "engine/refresh/backgrounds_refresh.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/engine.hpp"
#include "services/background_files.hpp"
#include "services/backgrounds_reply.hpp"
#include "services/reply_members.hpp"
#include "store/atomic_file.hpp"

namespace zorv::engine {
namespace {

bool is_cached(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

asio::awaitable<void> download_picture(Engine& engine, const std::filesystem::path& dir, const std::string& address) {
  const auto path = services::resolve_background_path(dir, address);
  if (!path || is_cached(*path)) co_return;

  api::HttpRequest request;
  request.url = address;
  // The client stops reading past the limit (and reads nothing when a longer body is announced),
  // so a picture that is too large is never held whole in memory.
  request.max_body_bytes = kLargestPictureBytes;
  api::HttpOutcome outcome = co_await engine.download_client().send(std::move(request));
  if (!outcome || !services::is_success(outcome->status) || outcome->body_error || outcome->body_too_large) {
    co_return;
  }
  auto write = [&engine, &path, body = std::move(outcome->body)] {
    std::scoped_lock lock{engine.picture_write_mutex()};
    (void)store::write_file_atomically(*path, body);
  };
  co_await run_blocking(engine.run_time().blocking_pool(), std::move(write));
}

}  // namespace

asio::awaitable<void> refresh_backgrounds(Engine& engine, bool force) {
  const bool due = force || engine.with_store([&engine](const store::StoreState& state) {
    const auto at = state.data.backgrounds_updated_at;
    return !at || engine.current_time_ms() - *at >= kBackgroundsFreshnessMs;
  });
  if (!due) co_return;

  api::ApiRequest request{
      .timeout = kBackgroundsRequestTimeout, .method = api::HttpMethod::kGet, .path = std::string(kBackgroundsPath)};
  const auto reply = co_await engine.api().api_request(std::move(request));
  if (!reply) co_return;
  auto list = services::read_backgrounds_reply(reply->status, reply->body);
  if (!list) co_return;

  if (const auto dir = engine.backgrounds_dir()) {
    std::error_code ignored;
    std::filesystem::create_directories(*dir, ignored);
    for (const store::Background& background : *list) {
      if (background.day) co_await download_picture(engine, *dir, *background.day);
      if (background.night) co_await download_picture(engine, *dir, *background.night);
    }
  }

  engine.with_store([&](store::StoreState& state) {
    state.data.backgrounds = std::move(*list);
    state.data.backgrounds_updated_at = engine.current_time_ms();
    (void)store::save_store(state);
  });
}

}  // namespace zorv::engine
