// map_envelope per transport on a typical payload: parse once, map every iteration.
#include <benchmark/benchmark.h>

#include <string_view>

#include "mapper/map_envelope.hpp"

namespace {

struct Payload {
  const char* name;
  std::string_view text;
};

constexpr Payload kPayloads[] = {
    {"vless_reality", R"({"transport":"XRAY","config":{"transport":"XRAY","protocol":"vless","security":"reality",
      "server":{"host":"203.0.113.10","port":443,"udpReady":true,"ipv6Ready":false,"sni":"www.example.com",
      "realityPublicKey":"Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw","shortId":"6ba85179e30d4fc2","fp":"chrome"},
      "flow":"xtls-rprx-vision","user":{"uuid":"b831381d-6324-4d53-ad4f-8cda48b30811"}}})"},
    {"vmess_ws_tls", R"({"transport":"VMESS","config":{"protocol":"vmess","network":"ws","security":"tls",
      "server":{"host":"edge.example.net","port":8443,"udpReady":true,"sni":"edge.example.net","alpn":["h2"]},
      "user":{"uuid":"b831381d-6324-4d53-ad4f-8cda48b30811"},"websocket":{"type":"ws","path":"/ray"}}})"},
    {"trojan_grpc", R"({"transport":"TROJAN","config":{"protocol":"trojan","network":"grpc","security":"tls",
      "server":{"host":"2001:db8::10","port":443,"sni":"trojan.example.org"},"user":{"password":"secret"},
      "grpc":{"type":"grpc","service_name":"tun"}}})"},
    {"tuic", R"({"transport":"TUIC","config":{"server":{"host":"203.0.113.20","port":8443,"sni":"tuic.example.org"},
      "user":{"uuid":"3f0e5c4a-2b7d-4b8e-9a61-0c1d2e3f4a5b","password":"secret"},"congestionControl":"cubic"}})"},
    {"hysteria2", R"({"transport":"HYSTERIA2","config":{"server":{"host":"203-0-113-30.sslip.io","port":443,
      "ports":["20000-30000"],"hopIntervalSeconds":30,"sni":"hy.example.org","up_mbps":0,"down_mbps":0,
      "obfs":{"type":"salamander","password":"obfs"}},"user":{"password":"secret"}}})"},
    {"shadowsocks", R"({"transport":"SHADOWSOCKS","config":{"method":"chacha20-ietf-poly1305","password":"secret",
      "server":{"host":"203.0.113.40","port":8388}}})"},
    {"wireguard",
     R"({"transport":"WG","config":{"interface":{"privateKey":"yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=",
      "address":"10.8.0.2/32, fd00:8::2/128","mtu":1420},"peer":{"publicKey":"xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=",
      "endpoint":"[2001:db8::1]:51820","allowedIps":["0.0.0.0/0","::/0"],"persistentKeepalive":25}}})"},
    {"amneziawg",
     R"({"transport":"AMNEZIAWG","config":{"interface":{"privateKey":"yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=",
      "address":"10.8.0.3/32","amnezia":{"jc":4,"jmin":40,"jmax":70,"s1":15,"s2":68,"h1":"1106457265"}},
      "peer":{"publicKey":"xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=","endpoint":"203.0.113.50:51820"}}})"},
    {"openvpn", R"({"transport":"OPENVPN","config":{"endpoint":{"servers":[{"server":"203.0.113.60","server_port":1194},
      {"server":"203.0.113.61","server_port":443,"network":"tcp"}],"network":"udp","auth":"SHA256",
      "data_ciphers":["AES-256-GCM"],"tls":{"certificate":"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
      "control_wrap":{"type":"tls_crypt","key":"-----BEGIN OpenVPN Static key V1-----\nab\n-----END OpenVPN Static key V1-----\n"}}}}})"},
};

void BM_MapEnvelope(benchmark::State& state) {
  const Payload& payload = kPayloads[state.range(0)];
  const nlohmann::json envelope = nlohmann::json::parse(payload.text);
  state.SetLabel(payload.name);
  if (!zorv::mapper::map_envelope(envelope).ok()) {
    state.SkipWithError("payload does not map");
    return;
  }
  for (auto _ : state) {
    auto document = zorv::mapper::map_envelope(envelope);
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_MapEnvelope)->DenseRange(0, std::size(kPayloads) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
