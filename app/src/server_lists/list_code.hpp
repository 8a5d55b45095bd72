// Why a server-list fetch gave no list: what the list's lastError holds and what adding a list
// answers.
#pragma once

#include <string_view>
#include <utility>

#include "result.hpp"
#include "store/parsed_server_list.hpp"

namespace zorv::server_lists {

enum class ListCode {
  kUnreachable,  // no reply, or a status that says nothing about the link
  kInvalidLink,  // 401, 403, 404, 410: the link is gone or not ours to read
  kTooLarge,     // a 2xx body past the limit
  kUnreadable,   // not UTF-8, an HTML page, or neither links nor base64
};

inline constexpr std::pair<ListCode, std::string_view> kListCodeTexts[] = {
    {ListCode::kUnreachable, "UNREACHABLE"},
    {ListCode::kInvalidLink, "INVALID_LINK"},
    {ListCode::kTooLarge, "TOO_LARGE"},
    {ListCode::kUnreadable, "UNREADABLE"},
};

constexpr std::string_view code_text(ListCode code) { return text_in_table(kListCodeTexts, code); }

using ListResult = Result<store::ParsedServerList, ListCode>;

// A list reply is read no further than this.
inline constexpr std::size_t kListBodyLimitBytes = 524'288;

}  // namespace zorv::server_lists
