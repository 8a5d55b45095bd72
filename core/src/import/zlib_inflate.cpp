#include "import/zlib_inflate.hpp"

#include <climits>

#include <zlib.h>

namespace zorv::importer {
namespace {

// Owns one inflate state; inflateEnd runs on every path.
class Inflater {
 public:
  Inflater() { ready_ = inflateInit(&stream_) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

std::optional<std::string> inflate_zlib_exact(std::string_view input, std::size_t expected_size) {
  if (input.size() > UINT_MAX || expected_size >= UINT_MAX) return std::nullopt;
  Inflater inflater;
  if (!inflater.ready()) return std::nullopt;
  std::string out(expected_size + 1, '\0');
  z_stream& z = inflater.stream();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call suffices: all input and the whole (capped) output buffer are offered at once.
  const int status = inflate(&z, Z_FINISH);
  if (status != Z_STREAM_END || z.total_out != expected_size) return std::nullopt;
  out.resize(expected_size);
  return out;
}

}  // namespace zorv::importer
