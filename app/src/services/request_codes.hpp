// The codes with which the page's link, renewal, redemption and support requests are refused by
// the client itself, before or after the service is asked.
#pragma once

#include <string_view>
#include <utility>

#include "result.hpp"

namespace zorv::services {

enum class RequestCode {
  kUrlNotAllowed,              // a link the program does not open
  kNoHandler,                  // no desktop application takes tg: or mailto: links
  kDeviceId,                   // the device identifier is empty or not hexadecimal
  kUnknownChannel,             // a renewal or contact channel the program does not know
  kInvalidCode,                // a renewal code that is empty or too long
  kRedeemFailed,               // the service refused a code without a reason text
  kCheckoutTicketUnavailable,  // no well-formed checkout ticket in a 2xx reply
  kInvalidMessage,             // a support message of bad length or kind
};

inline constexpr std::pair<RequestCode, std::string_view> kRequestCodeTexts[] = {
    {RequestCode::kUrlNotAllowed, "URL_NOT_ALLOWED"},
    {RequestCode::kNoHandler, "NO_HANDLER"},
    {RequestCode::kDeviceId, "DEVICE_ID"},
    {RequestCode::kUnknownChannel, "UNKNOWN_CHANNEL"},
    {RequestCode::kInvalidCode, "INVALID_CODE"},
    {RequestCode::kRedeemFailed, "REDEEM_FAILED"},
    {RequestCode::kCheckoutTicketUnavailable, "CHECKOUT_TICKET_UNAVAILABLE"},
    {RequestCode::kInvalidMessage, "INVALID_MESSAGE"},
};

constexpr std::string_view code_text(RequestCode code) { return text_in_table(kRequestCodeTexts, code); }

}  // namespace zorv::services
