#include "store/store_codec.hpp"

namespace zorv::store {

std::string unknown_variant_message(std::string_view text, const std::vector<std::string_view>& names) {
  std::string message = "unknown variant `" + std::string(text) + "`, expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) message += ", ";
    message += "`" + std::string(names[i]) + "`";
  }
  return message;
}

namespace {

// One object or array of a free-form value. Nested containers push their own frame, so the
// reader's depth limit bounds how many of these exist at once.
class FreeFormFrame final : public Frame {
 public:
  explicit FreeFormFrame(nlohmann::json& target) : target_(target) {}

  bool on_key(StoreReader&, std::string& key) override {
    key_ = key;
    return true;
  }
  bool on_value(StoreReader& reader, const Event& event) override {
    if (target_.is_object()) {
      nlohmann::json& slot = target_[key_];  // a repeated key is overwritten: the last one wins
      return Codec<nlohmann::json>::read(reader, slot, event);
    }
    target_.push_back(nullptr);
    return Codec<nlohmann::json>::read(reader, target_.back(), event);
  }
  bool on_end(StoreReader&) override { return true; }

 private:
  nlohmann::json& target_;
  std::string key_;
};

}  // namespace

bool Codec<nlohmann::json>::read(StoreReader& reader, nlohmann::json& target, const Event& event) {
  switch (event.kind) {
    case EventKind::kNull:
      target = nullptr;
      return true;
    case EventKind::kBool:
      target = event.flag;
      return true;
    case EventKind::kInteger:
      target = event.integer;
      return true;
    case EventKind::kUnsigned:
      target = event.unsigned_integer;
      return true;
    case EventKind::kFloat:
      target = event.floating;
      return true;
    case EventKind::kString:
      target = *event.text;
      return true;
    case EventKind::kObject:
      target = nlohmann::json::object();
      break;
    case EventKind::kArray:
      target = nlohmann::json::array();
      break;
  }
  reader.push(std::make_unique<FreeFormFrame>(target));
  return true;
}

}  // namespace zorv::store
