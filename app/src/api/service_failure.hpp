// The failed outcome of a call whose caller answers the page with a code: one of the client's own
// codes, or the refusal reason the service sent, passed on unchanged.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "result.hpp"

namespace zorv::api {

enum class ServiceCode {
  kApiUnavailable,        // no usable reply from any origin
  kNoActiveSubscription,  // the service refused the device for want of a subscription
  kNotAvailable,          // support: the service has no such thing (404 without a reason)
  kRateLimited,           // support: 429
  kSupportFailed,         // support: any other refusal without a reason text
};

inline constexpr std::pair<ServiceCode, std::string_view> kServiceCodeTexts[] = {
    {ServiceCode::kApiUnavailable, "API_UNAVAILABLE"}, {ServiceCode::kNoActiveSubscription, "NO_ACTIVE_SUBSCRIPTION"},
    {ServiceCode::kNotAvailable, "NOT_AVAILABLE"},     {ServiceCode::kRateLimited, "RATE_LIMITED"},
    {ServiceCode::kSupportFailed, "SUPPORT_FAILED"},
};

constexpr std::string_view code_text(ServiceCode code) { return text_in_table(kServiceCodeTexts, code); }

// Not an Error: the service's reason is free text, so the code is held as the text itself.
struct ServiceFailure {
  std::string code;  // what the page receives

  ServiceFailure() = default;  // no code: only the storage of a Result<void, ServiceFailure>
  // Any code of the client's own tables (ServiceCode and the commands' codes).
  template <ErrorCodeEnum C>
  ServiceFailure(C own) : code(code_text(own)) {}
  // The service's own reason text (any text, the empty one included).
  static ServiceFailure reason(std::string text) {
    ServiceFailure failure{ServiceCode::kApiUnavailable};
    failure.code = std::move(text);
    return failure;
  }

  friend bool operator==(const ServiceFailure&, const ServiceFailure&) = default;
  template <ErrorCodeEnum C>
  friend bool operator==(const ServiceFailure& failure, C own) {
    return failure.code == code_text(own);
  }
};

}  // namespace zorv::api
