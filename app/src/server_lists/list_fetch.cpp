/*
 * Fetches a server list by one of two routes and hands the reply to parse_server_list, which
 * judges status and body. Here a failure means that no reply was had.
 */
#include "server_lists/list_fetch.hpp"

#include "server_lists/parse_server_list.hpp"

namespace zorv::server_lists {

asio::awaitable<ListResult> fetch_share_list(api::ApiClient& api, std::string token) {
  std::string path = std::string(kShareListPathPrefix) + token;
  auto reply = co_await api.fetch_api_text(std::move(path), kShareListTimeout, kListBodyLimitBytes);
  // An HTTP error status that arrives as a reply does not end here: a 404 goes on to the parser
  // and becomes kInvalidLink.
  if (!reply) co_return ListCode::kUnreachable;
  co_return parse_server_list(*reply);
}

asio::awaitable<ListResult> fetch_direct_list(api::ApiClient& api, std::string url) {
  api::HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"accept", std::string(kListAccept)}};
  request.timeout = kDirectListTimeout;
  request.max_body_bytes = kListBodyLimitBytes;
  request.redirects = api::RedirectPolicy::kFollowHttps;
  api::HttpOutcome outcome = co_await api.http().send(std::move(request));
  if (!outcome) co_return ListCode::kUnreachable;
  auto reply = api::read_text_reply(std::move(*outcome));
  if (!reply) co_return ListCode::kUnreachable;
  co_return parse_server_list(*reply);
}

}  // namespace zorv::server_lists
