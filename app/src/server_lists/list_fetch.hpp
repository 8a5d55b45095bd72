// One fetch of a server list, without the store: the service's own share address through the API
// origins, any other address by a plain GET that carries none of the service's headers.
#pragma once

#include <chrono>
#include <string>

#include <asio/awaitable.hpp>

#include "api/api_client.hpp"
#include "server_lists/list_code.hpp"

namespace zorv::server_lists {

inline constexpr std::chrono::seconds kShareListTimeout{20};
inline constexpr std::chrono::seconds kDirectListTimeout{30};
inline constexpr std::string_view kShareListPathPrefix = "/s/";
inline constexpr std::string_view kListAccept = "text/plain, */*";

// "/s/<token>" over the origins; any failure of the origins is UNREACHABLE.
asio::awaitable<ListResult> fetch_share_list(api::ApiClient& api, std::string token);

// A GET of the address itself with only the accept header (and the client's user agent).
asio::awaitable<ListResult> fetch_direct_list(api::ApiClient& api, std::string url);

}  // namespace zorv::server_lists
