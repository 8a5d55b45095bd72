#include "links/link_opening.hpp"

#include "links/link_allow_list.hpp"
#include "services/request_codes.hpp"

namespace zorv::links {
namespace {

LinkOpened launched(LinkDesktop& desktop, std::string_view url) {
  auto outcome = desktop.launcher.launch(url);
  if (!outcome) return api::ServiceFailure::reason(std::move(outcome).error());
  return {};
}

}  // namespace

LinkOpened open_listed_url(LinkDesktop& desktop, std::string_view url) {
  if (!is_openable_url(url)) return api::ServiceFailure{services::RequestCode::kUrlNotAllowed};
  struct HandledScheme {
    std::string_view prefix, scheme;
  };
  for (const HandledScheme& handled : {HandledScheme{"tg://", "tg"}, HandledScheme{"mailto:", "mailto"}}) {
    if (url.starts_with(handled.prefix) &&
        !sys::has_default_scheme_handler(desktop.runner, desktop.handler_query, handled.scheme)) {
      return api::ServiceFailure{services::RequestCode::kNoHandler};
    }
  }
  return launched(desktop, url);
}

LinkOpened open_support_reply_link(LinkDesktop& desktop, std::string_view url, bool in_support_reply) {
  const bool admissible = url.starts_with("https://") && url.size() <= kMaxSupportLinkBytes &&
                          !has_space_or_control(url) && in_support_reply;
  if (!admissible) return api::ServiceFailure{services::RequestCode::kUrlNotAllowed};
  return launched(desktop, url);
}

}  // namespace zorv::links
