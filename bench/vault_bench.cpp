// Costs of the vault's per-record work: sealing and opening a configuration-sized payload (and
// the 1 MiB limit), its base64 text, and a fingerprint.
#include <benchmark/benchmark.h>

#include "store/base64.hpp"
#include "store/envelope.hpp"
#include "store/fingerprint.hpp"

namespace {

using zorv::store::Bytes;

zorv::store::VaultKey bench_key() {
  zorv::store::VaultKey key;
  key.bytes.fill(0x5a);
  return key;
}

const std::string kAssociatedData = "imported:0123456789abcdef|USER_IMPORTED|imported-connect-v1";

void BM_SealEnvelope(benchmark::State& state) {
  const auto key = bench_key();
  const Bytes plaintext(static_cast<std::size_t>(state.range(0)), 0x41);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zorv::store::seal_envelope(key, plaintext, zorv::store::as_bytes(kAssociatedData)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SealEnvelope)->Arg(1024)->Arg(1 << 20);

void BM_OpenEnvelope(benchmark::State& state) {
  const auto key = bench_key();
  const Bytes plaintext(static_cast<std::size_t>(state.range(0)), 0x41);
  const Bytes envelope = *zorv::store::seal_envelope(key, plaintext, zorv::store::as_bytes(kAssociatedData));
  for (auto _ : state) {
    benchmark::DoNotOptimize(zorv::store::open_envelope(key, envelope, zorv::store::as_bytes(kAssociatedData)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenEnvelope)->Arg(1024)->Arg(1 << 20);

void BM_DecodeEnvelopeText(benchmark::State& state) {
  const std::string text = zorv::store::encode_base64(Bytes(1024 + 29, 0x42));
  for (auto _ : state) benchmark::DoNotOptimize(zorv::store::decode_base64_strict(text));
}
BENCHMARK(BM_DecodeEnvelopeText);

void BM_ComputeFingerprint(benchmark::State& state) {
  const auto key = bench_key();
  const std::string text(1024, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(zorv::store::compute_fingerprint(key, text));
}
BENCHMARK(BM_ComputeFingerprint);

}  // namespace
