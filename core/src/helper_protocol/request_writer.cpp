#include "helper_protocol/request_writer.hpp"

#include <string.h>

#include <memory>
#include <new>

namespace zorv::helper_protocol {
namespace {

constexpr std::size_t kInitialLineBytes = 128;

// The JSON library's writer, pointed at the wiped buffer instead of a string of its own.
class WipedBufferOutput final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit WipedBufferOutput(WipedBuffer& line) : line_(line) {}
  void write_character(char c) override { line_.append(c); }
  void write_characters(const char* s, std::size_t length) override { line_.append(std::string_view(s, length)); }

 private:
  WipedBuffer& line_;
};

using Serializer = nlohmann::detail::serializer<nlohmann::json>;

// The serializer escapes strings through a buffer inside itself: it is built in storage of ours,
// which is zeroed once the serializer is gone, whatever it threw.
class WipedSerializer {
 public:
  explicit WipedSerializer(WipedBuffer& line)
      : serializer_(new (storage_) Serializer(std::make_shared<WipedBufferOutput>(line), ' ',
                                              nlohmann::json::error_handler_t::strict)) {}
  ~WipedSerializer() {
    serializer_->~Serializer();
    ::explicit_bzero(storage_, sizeof storage_);
  }
  WipedSerializer(const WipedSerializer&) = delete;
  WipedSerializer& operator=(const WipedSerializer&) = delete;

  // Compact, UTF-8 as it is; throws on text that is not UTF-8.
  void write(const nlohmann::json& value) { serializer_->dump(value, false, false, 0); }

 private:
  alignas(Serializer) unsigned char storage_[sizeof(Serializer)];
  Serializer* serializer_;
};

void write_start_fields(const StartRequest& start, WipedBuffer& line) {
  WipedSerializer json{line};
  line.append(",\"envelope\":");
  json.write(start.envelope);
  line.append(",\"session\":");
  json.write(start.session);
  line.append(",\"split\":{\"apps\":[");
  if (start.split) {
    bool first = true;
    for (const SplitApp& app : start.split->apps) {
      if (!first) line.append(',');
      first = false;
      line.append("{\"path\":");
      json.write(app.path);
      line.append(app.telegram ? ",\"telegram\":true}" : ",\"telegram\":false}");
    }
  }
  line.append("]}");
}

}  // namespace

Status write_request_line(const HelperRequest& request, WipedBuffer& line) {
  line.reserve(line.size() + kInitialLineBytes);
  line.append("{\"cmd\":\"");
  line.append(to_text(request.command));
  line.append('"');
  if (request.command == HelperCommand::kStart) {
    try {
      write_start_fields(request.start, line);
    } catch (const nlohmann::json::exception& e) {
      return Error{RequestWriteCode::kRequestWriteFailed, e.what()};
    }
  }
  line.append("}\n");
  return {};
}

}  // namespace zorv::helper_protocol
