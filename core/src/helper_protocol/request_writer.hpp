// The desktop program's request line: compact JSON with "cmd" first, then the start fields in
// declared order, then "\n". The envelope is written with sorted keys, like every free-form value.
#pragma once

#include "helper_protocol/records.hpp"
#include "result.hpp"
#include "wiped_buffer.hpp"

namespace zorv::helper_protocol {

enum class RequestWriteCode { kRequestWriteFailed };
constexpr std::string_view code_text(RequestWriteCode) { return "REQUEST_WRITE_FAILED"; }

// Appends the line to `line`. A start carries the opened configuration, so the whole line is
// written straight into that one wiped buffer: no string of the JSON library holds any of it.
// A start always carries "split", with an empty "apps" list when there is none. Fails only when a
// text is not UTF-8 (the detail is the JSON writer's message, which quotes no text); nothing is
// altered to make it fit, and what was appended before the failure stays in `line` to be wiped.
Status write_request_line(const HelperRequest& request, WipedBuffer& line);

}  // namespace zorv::helper_protocol
