// import_config over a mix of VLESS and Trojan share links, the shapes server lists carry most.
#include <array>
#include <string_view>

#include <benchmark/benchmark.h>

#include "import/import_config.hpp"

namespace {

constexpr std::array<std::string_view, 6> kLinks = {
    "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@srv1.example.com:443?security=reality&type=tcp"
    "&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&sid=0123abcd&sni=www.site.example&fp=chrome"
    "&flow=xtls-rprx-vision#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt",
    "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@srv2.example.com:443?security=tls&type=ws"
    "&path=%2Fws%3Fed%3D2048&host=cdn.example.com&sni=cdn.example.com&alpn=h2,http/1.1&fp=chrome#WS",
    "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@[2001:db8::1]:8443?security=reality&type=grpc"
    "&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&sni=www.site.example&serviceName=grpc",
    "trojan://secret-password@srv3.example.com:443?sni=front.example.com&allowInsecure=0#Trojan%20NL",
    "trojan://secret-password@203.0.113.7:443?type=ws&wspath=%2Ftrojan&peer=front.example.com&ws=1",
    "trojan://secret-password@srv4.example.com:443?type=grpc&serviceName=tr&alpn=h2#gRPC",
};

void BM_ImportConfigLinkMix(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = zorv::importer::import_config(kLinks[i]);
    benchmark::DoNotOptimize(result);
    if (++i == kLinks.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImportConfigLinkMix);

}  // namespace
