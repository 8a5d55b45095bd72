/*
 * Fetches the list of background pictures when it is due or forced, downloads the pictures not yet
 * on disk, and then stores the list with the time. Pictures are fetched one at a time, and a
 * running byte count, measured once at the start, keeps the folder within its limit. File writes
 * and the folder scan go to the blocking pool, while the coroutine waits for them.
 */
#include "engine/refresh/backgrounds_refresh.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/engine.hpp"
#include "engine/refresh_due.hpp"
#include "pictures/background_files.hpp"
#include "services/backgrounds_reply.hpp"
#include "services/reply_members.hpp"
#include "store/atomic_file.hpp"

namespace zorv::engine {
namespace {

// Existence alone decides, whatever the content; an error of any kind counts as not cached and
// leads to a download.
bool is_cached(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// What the regular files directly in `dir` hold; one that cannot be measured counts nothing.
std::uintmax_t folder_bytes(const std::filesystem::path& dir) {
  std::uintmax_t total = 0;
  std::error_code error;
  // The error_code forms keep a missing or unreadable folder from throwing; the scan then ends
  // with what was counted so far.
  for (std::filesystem::directory_iterator it{dir, error}, end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    // symlink_status does not follow links, so a link's target is not counted.
    if (it->symlink_status(entry_error).type() != std::filesystem::file_type::regular) continue;
    const std::uintmax_t size = it->file_size(entry_error);
    if (!entry_error) total += size;
  }
  return total;
}

// Tells the caller whether the next picture is worth trying; a failed download still means going
// on.
enum class Downloads { kGoOn, kFolderFull };

// `held`: what the folder holds, kept up to date with each write.
asio::awaitable<Downloads> download_picture(Engine& engine, const std::filesystem::path& dir,
                                            const std::string& address, std::uintmax_t& held) {
  const auto path = pictures::resolve_background_path(dir, address);
  if (!path || is_cached(*path)) co_return Downloads::kGoOn;
  // Checked before the request, so a full folder costs no traffic.
  if (held >= kPicturesFolderLimitBytes) co_return Downloads::kFolderFull;

  api::HttpRequest request;
  request.url = address;
  // The client stops reading past the limit (and reads nothing when a longer body is announced),
  // so a picture that is too large is never held whole in memory.
  request.max_body_bytes = kLargestPictureBytes;
  api::HttpOutcome outcome = co_await engine.download_client().send(std::move(request));
  if (!outcome || !services::is_success(outcome->status) || outcome->body_error || outcome->body_too_large) {
    co_return Downloads::kGoOn;
  }
  // Taken before the body is moved into the write task below.
  const std::uintmax_t size = outcome->body.size();
  // The size is known only now, so the limit is tested again: a picture that would pass it is
  // dropped unwritten.
  if (held + size > kPicturesFolderLimitBytes) co_return Downloads::kFolderFull;
  // Capturing path by reference is sound because this coroutine stays suspended, with its locals
  // alive, until the task is done.
  auto write = [&engine, &path, body = std::move(outcome->body)] {
    std::scoped_lock lock{engine.picture_write_mutex()};
    return store::write_file_atomically(*path, body).ok();
  };
  // Only a successful write adds to the count.
  if (co_await run_blocking(engine.run_time().blocking_pool(), std::move(write))) held += size;
  co_return Downloads::kGoOn;
}

asio::awaitable<void> download_pictures(Engine& engine, const std::filesystem::path& dir,
                                        const std::vector<store::Background>& list) {
  auto measure = [&dir] {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return folder_bytes(dir);
  };
  std::uintmax_t held = co_await run_blocking(engine.run_time().blocking_pool(), std::move(measure));
  // Pictures are tried in list order, day before night. The first one that does not fit ends the
  // whole round, even if a later one were smaller.
  for (const store::Background& background : list) {
    if (background.day) {
      const Downloads next = co_await download_picture(engine, dir, *background.day, held);
      if (next == Downloads::kFolderFull) co_return;
    }
    if (background.night) {
      const Downloads next = co_await download_picture(engine, dir, *background.night, held);
      if (next == Downloads::kFolderFull) co_return;
    }
  }
}

}  // namespace

asio::awaitable<void> refresh_backgrounds(Engine& engine, bool force) {
  // With force set, the store is not consulted at all.
  const bool due = force || engine.with_store([&engine](const store::StoreState& state) {
    const auto at = state.data.backgrounds_updated_at;
    return is_refresh_due(at, engine.current_time_ms(), kBackgroundsFreshnessMs);
  });
  if (!due) co_return;

  api::ApiRequest request{
      .timeout = kBackgroundsRequestTimeout, .method = api::HttpMethod::kGet, .path = std::string(kBackgroundsPath)};
  const auto reply = co_await engine.api().api_request(std::move(request));
  if (!reply) co_return;
  auto list = services::read_backgrounds_reply(reply->status, reply->body);
  if (!list) co_return;

  // The outcome of the downloads is not looked at: the list is stored even when pictures failed or
  // the folder is full. Without a folder, the list alone is refreshed.
  if (const auto dir = engine.backgrounds_dir()) co_await download_pictures(engine, *dir, *list);

  engine.with_store([&](store::StoreState& state) {
    state.data.backgrounds = std::move(*list);
    // The time is read after the downloads, so the freshness period starts when they have ended.
    state.data.backgrounds_updated_at = engine.current_time_ms();
    store::save_store_keeping_changes(state);
  });
}

}  // namespace zorv::engine
