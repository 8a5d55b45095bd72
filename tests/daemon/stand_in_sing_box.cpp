// A test-only stand-in for sing-box. It checks the command line the daemon gives it, keeps a copy
// of the tunnel configuration, creates the real TUN interface "zorv-tun" (gone when it exits) and
// acts out the scenario in ZORV_STAND_IN_SCENARIO, which the daemon passes on with its
// environment. Tokens, separated by ";":
//   tun=MS           create the TUN after MS ms (no token: never)
//   net              give the TUN 172.19.0.1/30 and a route to 203.0.113.0/24, link up
//   say=A|B|...      write these lines to standard error at once (out=... to standard output)
//   exit=CODE@MS     exit with CODE after MS ms
//   signal=SIG@MS    die of signal SIG after MS ms
//   ignore-term      ignore SIGTERM
//   term-delay=MS    on SIGTERM, exit only MS ms later (the configuration file then is kept as
//                    exit-PID.json)
//   term-say=A|B|... on SIGTERM, write these lines to standard error before going
//   long41           an "ERROR" line, then 40 lines of 1000 characters
//   badutf8          a line that is not UTF-8, then a line every 100 ms for ever
// SIGUSR1 writes five UDP packets from 203.0.113.7 to 172.19.0.1 into the TUN.
// ZORV_STAND_IN_SCENARIO=@PATH reads the tokens from the first line of that file instead.
// Events go to ZORV_STAND_IN_DIR/events.log, one line each: "start PID prev=gone|alive|none",
// "term PID", "exit PID", "write-failed PID", "argv-bad PID", "tick PID" (badutf8: once a line after
// the bad one is written).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <net/route.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string g_dir;

void event(const std::string& text) {
  if (g_dir.empty()) return;
  const std::string line = text + " " + std::to_string(::getpid()) + "\n";
  const int fd = ::open((g_dir + "/events.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

struct Scenario {
  std::optional<int> tun_ms;
  bool net = false;
  std::vector<std::string> say, out;
  std::optional<std::pair<int, int>> exit_at;    // code, ms
  std::optional<std::pair<int, int>> signal_at;  // signal, ms
  bool ignore_term = false;
  int term_delay_ms = 0;
  std::vector<std::string> term_say;
  bool long41 = false;
  bool badutf8 = false;
};

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

std::pair<int, int> pair_of(const std::string& value) {
  const auto at = value.find('@');
  return {std::atoi(value.substr(0, at).c_str()),
          at == std::string::npos ? 0 : std::atoi(value.substr(at + 1).c_str())};
}

// "@PATH" reads the scenario from that file, so a test can change it between two starts of one daemon.
Scenario read_scenario(const char* text) {
  Scenario s;
  if (text == nullptr) return s;
  std::string content = text;
  if (content.starts_with('@')) {
    std::ifstream in(content.substr(1));
    std::getline(in, content);
  }
  for (const std::string& token : split(content, ';')) {
    const auto eq = token.find('=');
    const std::string key = token.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : token.substr(eq + 1);
    if (key == "tun") s.tun_ms = std::atoi(value.c_str());
    if (key == "net") s.net = true;
    if (key == "say") s.say = split(value, '|');
    if (key == "out") s.out = split(value, '|');
    if (key == "exit") s.exit_at = pair_of(value);
    if (key == "signal") s.signal_at = pair_of(value);
    if (key == "ignore-term") s.ignore_term = true;
    if (key == "term-delay") s.term_delay_ms = std::atoi(value.c_str());
    if (key == "term-say") s.term_say = split(value, '|');
    if (key == "long41") s.long41 = true;
    if (key == "badutf8") s.badutf8 = true;
  }
  return s;
}

void write_line(int fd, const std::string& line) {
  const std::string bytes = line + "\n";
  if (::write(fd, bytes.data(), bytes.size()) < 0) event("write-failed");
}

int create_tun() {
  const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(request.ifr_name, "zorv-tun", IFNAMSIZ - 1);
  if (::ioctl(fd, TUNSETIFF, &request) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

sockaddr_in ipv4(const char* text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, text, &address.sin_addr);
  return address;
}

void configure_net() {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "zorv-tun", IFNAMSIZ - 1);
  sockaddr_in address = ipv4("172.19.0.1");
  std::memcpy(&request.ifr_addr, &address, sizeof address);
  if (::ioctl(s, SIOCSIFADDR, &request) != 0) event("net-failed");
  sockaddr_in mask = ipv4("255.255.255.252");
  std::memcpy(&request.ifr_netmask, &mask, sizeof mask);
  if (::ioctl(s, SIOCSIFNETMASK, &request) != 0) event("net-failed");
  if (::ioctl(s, SIOCGIFFLAGS, &request) == 0) {
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (::ioctl(s, SIOCSIFFLAGS, &request) != 0) event("net-failed");
  }
  rtentry route{};
  sockaddr_in destination = ipv4("203.0.113.0");
  sockaddr_in route_mask = ipv4("255.255.255.0");
  std::memcpy(&route.rt_dst, &destination, sizeof destination);
  std::memcpy(&route.rt_genmask, &route_mask, sizeof route_mask);
  route.rt_flags = RTF_UP;
  char device[] = "zorv-tun";
  route.rt_dev = device;
  if (::ioctl(s, SIOCADDRT, &route) != 0) event("route-failed");
  ::close(s);
}

std::uint16_t checksum(const unsigned char* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += (data[i] << 8) | data[i + 1];
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// IPv4 + UDP, from the counted server address to the tunnel's own address.
void write_packets(int tun) {
  for (int i = 0; i < 5; ++i) {
    unsigned char packet[20 + 8 + 32] = {};
    packet[0] = 0x45;
    packet[3] = sizeof packet;
    packet[8] = 64;
    packet[9] = 17;
    const in_addr_t source = ::inet_addr("203.0.113.7");
    const in_addr_t destination = ::inet_addr("172.19.0.1");
    std::memcpy(packet + 12, &source, 4);
    std::memcpy(packet + 16, &destination, 4);
    const std::uint16_t sum = checksum(packet, 20);
    packet[10] = sum >> 8;
    packet[11] = sum & 0xff;
    packet[20] = 0x30;  // source port 12345
    packet[21] = 0x39;
    packet[23] = 9;  // destination port 9
    packet[25] = 8 + 32;
    if (::write(tun, packet, sizeof packet) < 0) event("packet-failed");
  }
}

void copy_config(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ofstream out(g_dir + "/active-" + std::to_string(::getpid()) + ".json", std::ios::binary);
  out << in.rdbuf();
}

std::string previous_start() {
  std::ifstream in(g_dir + "/events.log");
  std::string last = "none";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("start ", 0) != 0) continue;
    const auto pid = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
    last = (::kill(pid, 0) == 0 || errno != ESRCH) ? "alive" : "gone";
  }
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* dir = std::getenv("ZORV_STAND_IN_DIR")) g_dir = dir;
  const std::vector<std::string> want = {
      "run", "-c", "/run/zorv-vpn/active.json", "-D", "/var/lib/zorv-vpn", "--disable-color"};
  if (std::vector<std::string>(argv + 1, argv + argc) != want) {
    event("argv-bad");
    write_line(2, "FATAL stand-in: unexpected command line");
    return 64;
  }
  event("start prev=" + previous_start());
  copy_config(argv[3]);
  const Scenario scenario = read_scenario(std::getenv("ZORV_STAND_IN_SCENARIO"));

  sigset_t handled;
  sigemptyset(&handled);
  sigaddset(&handled, SIGUSR1);
  if (scenario.ignore_term) {
    ::signal(SIGTERM, SIG_IGN);
  } else {
    sigaddset(&handled, SIGTERM);
  }
  ::sigprocmask(SIG_BLOCK, &handled, nullptr);
  const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);

  for (const std::string& line : scenario.out) write_line(1, line);
  for (const std::string& line : scenario.say) write_line(2, line);
  if (scenario.long41) {
    write_line(2, "ERROR first line");
    for (int i = 2; i <= 41; ++i) {
      std::string line = "line-" + std::to_string(i) + " ";
      line.resize(1000, 'x');
      write_line(2, line);
    }
  }
  if (scenario.badutf8) write_line(2, "ERROR \xff\xfe broken");

  const auto started = Clock::now();
  const auto after = [&](int ms) { return started + std::chrono::milliseconds(ms); };
  int tun = -1;
  std::optional<Clock::time_point> leave_at;
  int ticks = 0;
  for (;;) {
    const auto now = Clock::now();
    if (tun < 0 && scenario.tun_ms && now >= after(*scenario.tun_ms)) {
      tun = create_tun();
      if (tun < 0) event("tun-failed");
      if (tun >= 0 && scenario.net) configure_net();
    }
    if (scenario.exit_at && now >= after(scenario.exit_at->second)) {
      event("exit");
      return scenario.exit_at->first;
    }
    if (scenario.signal_at && now >= after(scenario.signal_at->second)) {
      event("exit");
      ::signal(scenario.signal_at->first, SIG_DFL);
      ::raise(scenario.signal_at->first);
    }
    if (leave_at && now >= *leave_at) {
      // What the daemon had written when this run ended: still this run's configuration.
      std::ifstream in(argv[3], std::ios::binary);
      std::ofstream(g_dir + "/exit-" + std::to_string(::getpid()) + ".json", std::ios::binary) << in.rdbuf();
      event("exit");
      return 0;
    }
    if (scenario.badutf8 && now >= after(100 * ticks)) {
      write_line(2, "tick " + std::to_string(ticks++));
      event("tick");
    }

    pollfd fds[2] = {{signals, POLLIN, 0}, {tun, POLLIN, 0}};
    ::poll(fds, tun >= 0 ? 2 : 1, 20);
    signalfd_siginfo info{};
    while (::read(signals, &info, sizeof info) == sizeof info) {
      if (info.ssi_signo == SIGTERM && !leave_at) {
        event("term");
        for (const std::string& line : scenario.term_say) write_line(2, line);
        leave_at = Clock::now() + std::chrono::milliseconds(scenario.term_delay_ms);
      }
      if (info.ssi_signo == SIGUSR1 && tun >= 0) write_packets(tun);
    }
    if (tun >= 0) {
      char drain[2048];
      while (::read(tun, drain, sizeof drain) > 0) {
      }
    }
  }
}
