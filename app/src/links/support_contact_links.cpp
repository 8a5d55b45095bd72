#include "links/support_contact_links.hpp"

#include "services/request_codes.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::links {
bool is_url_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string percent_encode_unreserved(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_url_unreserved(c)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string support_contact_message(std::string_view device_id, std::string_view text, std::string_view prefix) {
  std::string message{text::trim(prefix)};
  message += "\n\nDevice ID: ";
  message += device_id;
  if (const std::string_view trimmed = text::trim(text); !trimmed.empty()) {
    message += "\n\n";
    message += trimmed;
  }
  return message;
}

Result<std::vector<std::string>, api::ServiceFailure> build_renewal_support_urls(std::string_view device_id,
                                                                                 const SupportContactRequest& request) {
  if (device_id.empty()) return api::ServiceFailure{services::RequestCode::kDeviceId};
  const std::string message =
      percent_encode_unreserved(support_contact_message(device_id, request.text, request.prefix));
  const std::string user{deployment::kSupportTelegramUser};
  if (request.channel == "telegram") {
    return std::vector<std::string>{
        "tg://resolve?domain=" + user + "&text=" + message,
        "https://" + std::string(deployment::kTelegramWebHost) + "/" + user + "?text=" + message,
    };
  }
  if (request.channel == "whatsapp") {
    return std::vector<std::string>{"https://" + std::string(deployment::kWhatsappHost) + "/" +
                                    std::string(deployment::kSupportPhone) + "?text=" + message};
  }
  if (request.channel == "email") {
    return std::vector<std::string>{"mailto:" + std::string(deployment::kSupportEmail) + "?subject=" +
                                    percent_encode_unreserved(text::trim(request.subject)) + "&body=" + message};
  }
  return api::ServiceFailure{services::RequestCode::kUnknownChannel};
}

}  // namespace zorv::links
