/*
 * Computes a policy node's weight from its baseline and, while its load measurement is fresh, from
 * its current weight too, and turns a weight into an order key by hashing the device id with the
 * node name. Both results depend on the arguments alone, so the same inputs give the same order
 * again.
 */
#include "engine/ranking/policy_order_key.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <openssl/evp.h>

namespace zorv::engine {
namespace {

std::array<unsigned char, 32> sha256(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  unsigned int size = 0;
  // One-shot digest of a short text; it cannot fail short of memory exhaustion.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

}  // namespace

NodeWeighting weigh_policy_node(const selection::PolicyNode& node, const selection::SelectionPolicy& policy,
                                std::int64_t now_ms) {
  const double now = static_cast<double>(now_ms);
  NodeWeighting out;
  out.fresh = node.measured_at && *node.measured_at <= now + selection::kFutureToleranceMs && policy.expires_at > now &&
              now - *node.measured_at <= kMeasurementMaxAgeMs;
  // NaN needs its own test: std::max returns its first argument when that is NaN, and the weight
  // would then be NaN as well.
  const double base =
      std::isnan(node.baseline_weight) ? kMinBaselineWeight : std::max(node.baseline_weight, kMinBaselineWeight);
  out.weight = out.fresh ? base * node.weight : base;
  out.busy = out.fresh && node.busy;
  return out;
}

double policy_order_key(std::string_view device_id, std::string_view node_name, double weight) {
  std::string material;
  material.reserve(kOrderKeyContext.size() + device_id.size() + 1 + node_name.size());
  material.append(kOrderKeyContext).append(device_id).append(":").append(node_name);
  const auto digest = sha256(material);
  std::uint64_t b = 0;
  for (int i = 0; i < 6; ++i) b = (b << 8) | digest[i];
  // The half keeps u strictly between 0 and 1: B = 0 gives 2^-49 instead of 0, and the largest B
  // plus a half still fits a double exactly.
  const double u = (static_cast<double>(b) + 0.5) * std::ldexp(1.0, -48);
  const double w = std::isnan(weight) ? kMinExponentWeight : std::max(weight, kMinExponentWeight);
  return std::pow(u, 1.0 / w);
}

}  // namespace zorv::engine
