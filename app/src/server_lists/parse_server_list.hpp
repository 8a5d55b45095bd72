// A server-list reply, as read_text_reply has read it, turned into the list's entries and its
// describing headers, or into the one failure code the reply earns.
#pragma once

#include "api/text_reply.hpp"
#include "server_lists/list_code.hpp"

namespace zorv::server_lists {

inline constexpr std::size_t kMaxListEntries = 200;

// The status is judged before the size. Each body line is imported and checked to map; lines
// that do not, that need credentials or that come after the 200th entry count as skipped.
ListResult parse_server_list(const api::TextReply& reply);

}  // namespace zorv::server_lists
