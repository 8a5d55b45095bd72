/*
 * Decodes a complete Brotli stream in memory, collecting the output through a fixed stack buffer.
 * The whole input is offered on the first call, so further rounds happen only because the buffer
 * filled up.
 */
#include "startup/brotli_stream.hpp"

#include <brotli/decode.h>

#include <memory>

namespace zorv::startup {

Result<std::string> brotli_decode(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder{
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance};
  if (!decoder) return Error{StartupCode::kBrotli, "out of memory"};
  std::string out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t buffer[65536];
  while (true) {
    std::size_t available_out = sizeof(buffer);
    std::uint8_t* next_out = buffer;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appended before the result is looked at, because the last round carries bytes too: 100000
    // bytes come out as 65536 and then 34464.
    out.append(reinterpret_cast<const char*>(buffer), sizeof(buffer) - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // There is no further input to give, so a decoder that wants more has met a cut-off stream; an
    // empty one ends here as well.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return Error{StartupCode::kBrotli, "truncated stream"};
    return Error{StartupCode::kBrotli, BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))};
  }
}

}  // namespace zorv::startup
