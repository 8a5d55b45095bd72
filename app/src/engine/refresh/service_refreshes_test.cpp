// The background refreshes of routes, location photos and IP countries against a fake service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/engine.hpp"
#include "engine/refresh/backgrounds_refresh.hpp"
#include "engine/refresh/ip_countries_refresh.hpp"
#include "engine/refresh/routes_refresh.hpp"
#include "engine/service_test_support.hpp"

namespace zorv::engine {
namespace {

using nlohmann::json;
using zorv::testing::FakeReply;

// The time at which the tests expect the bed's clock to start. Stored times below are offsets from
// it, so the two have to agree.
constexpr std::int64_t kStart = 1'700'000'000'000;
const std::string kDownloadHost = "dl.zorv.test";

// The service bed with a download host and an engine over `data`.
struct RefreshBed : testing::ServiceBed {
  // `bed` belongs to the base and is ready before this line. The engine is made last, in the
  // constructor's body, once the download host exists and the cache home has been dropped if
  // asked.
  zorv::testing::FakeService& downloads = bed.service(kDownloadHost);
  std::shared_ptr<Engine> engine;

  explicit RefreshBed(store::StoreData data = {}, bool with_cache = true) {
    if (!with_cache) bed.drop_cache_home();
    engine = bed.make_engine(std::move(data));
  }
  // Returns a copy, so what a test has read does not change with a later refresh.
  store::StoreData data() { return testing::held_store(*engine); }
  std::size_t count(std::string_view target) const { return requests_to(target).size(); }
};

TEST(RoutesRefresh, FreshnessAndForce) {
  store::StoreData data;
  // An age of 599'999 ms is 1 ms short of kRoutesFreshnessMs, so the unforced call has to stay
  // silent.
  data.routes_updated_at = kStart - 599'999;
  data.routes["1"] = store::RouteInfo{"VIP", 5, std::nullopt, std::nullopt};
  RefreshBed r{data};
  // The node carries only an id and a tier: the other fields may be missing, and the negative id
  // becomes the key "-7".
  r.service.on("GET", "/connections/available?all=1",
               FakeReply::with(200, R"({"items": [{"node": {"id": -7, "tier": "PREMIUM"}}]})"));

  r.bed.run(refresh_routes(*r.engine, "device-token", false));
  EXPECT_EQ(r.service.request_count(), 0u);

  r.bed.run(refresh_routes(*r.engine, "device-token", true));
  ASSERT_EQ(r.service.request_count(), 1u);
  EXPECT_EQ(r.service.requests()[0].header("authorization"), "Bearer device-token");
  const store::StoreData stored = r.data();
  EXPECT_EQ(stored.routes.size(), 1u);  // replaced whole
  EXPECT_EQ(stored.routes.at("-7").tier, "PREMIUM");
  // The time of the write replaces the old one, although the routes were still fresh when the call
  // was forced.
  EXPECT_EQ(stored.routes_updated_at, kStart);
}

TEST(RoutesRefresh, UnusableRepliesChangeNothing) {
  store::StoreData data;
  // A route is stored without `routes_updated_at`, so the routes are due without force.
  data.routes["1"] = store::RouteInfo{"VIP", 5, std::nullopt, std::nullopt};
  RefreshBed r{data};
  // The body alone would read as an empty list. If the 503 did not make it unusable, the stored
  // route would be wiped.
  r.service.on("GET", "/connections/available?all=1", FakeReply::with(503, R"({"items": []})"));
  r.bed.run(refresh_routes(*r.engine, std::nullopt, false));
  EXPECT_EQ(r.data().routes, data.routes);
  // The time stays unset, so the next unforced call asks again.
  EXPECT_EQ(r.data().routes_updated_at, std::nullopt);
  // Without a token the header is left out altogether. at(0) also throws if no request was made,
  // so silence cannot pass for success.
  EXPECT_FALSE(r.service.requests().at(0).header("authorization").has_value());
}

// Three sizes are listed, but photos exist only for 1280 and 640, and the tests expect the 1280
// pair. The node's own `day` address is a decoy on the download host: asking for it would raise
// the request counts that the tests check.
json backgrounds_reply(const std::string& day, const std::string& night) {
  return json{{"schemaVersion", 1},
              {"sizes", json::array({640, 1280, 5000})},
              {"nodes", json::array({json{{"name", "ams-1"},
                                          {"day", "https://" + kDownloadHost + "/own-day.webp"},
                                          {"photos", json{{"1280", json{{"day", day}, {"night", night}}},
                                                          {"640", json{{"day", "https://x/small.webp"}}}}}}})}};
}

TEST(BackgroundsRefresh, DownloadsTheChosenSizeOnce) {
  RefreshBed r;
  // The last segment of the path names the file and keeps its extension: /p/ams-day.webp is
  // expected in the folder as ams-day.webp.
  const std::string day = "https://" + kDownloadHost + "/p/ams-day.webp";
  const std::string night = "https://" + kDownloadHost + "/p/ams-night.jpg";
  r.service.on("GET", "/client/location-backgrounds", FakeReply::with(200, backgrounds_reply(day, night).dump()));
  r.downloads.on("GET", "/p/ams-day.webp", FakeReply::with(200, "day-bytes"));
  r.downloads.on("GET", "/p/ams-night.jpg", FakeReply::with(200, "night-bytes"));

  r.bed.run(refresh_backgrounds(*r.engine, false));
  const std::filesystem::path dir = *r.engine->backgrounds_dir();
  EXPECT_EQ(dir, *r.bed.paths().cache_home / "zorv-vpn" / "backgrounds");
  std::ifstream in{dir / "ams-day.webp"};
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "day-bytes");
  EXPECT_TRUE(std::filesystem::exists(dir / "ams-night.jpg"));
  const store::StoreData stored = r.data();
  ASSERT_EQ(stored.backgrounds.size(), 1u);
  // The store keeps the remote address, not the path of the downloaded file.
  EXPECT_EQ(stored.backgrounds[0].day, day);
  EXPECT_EQ(stored.backgrounds_updated_at, kStart);

  r.bed.run(refresh_backgrounds(*r.engine, false));  // 24 h not passed: not even the list
  EXPECT_EQ(r.count("/client/location-backgrounds"), 1u);
  // 86'400'000 ms are 24 hours, so the age reaches the freshness exactly and the list is due
  // again.
  r.bed.clock().set_ms(kStart + 86'400'000);
  r.bed.run(refresh_backgrounds(*r.engine, false));  // the same list: nothing downloaded again
  EXPECT_EQ(r.count("/client/location-backgrounds"), 2u);
  EXPECT_EQ(r.downloads.request_count(), 2u);
}

TEST(BackgroundsRefresh, APictureOverTheLimitIsNotWritten) {
  struct Case {
    const char* name;
    FakeReply reply;
  };
  // Sent in chunks of 65'536 bytes without a length, so the excess shows only while the body is
  // being read.
  FakeReply chunked = FakeReply::with(200, std::string(kLargestPictureBytes + 1, 'x'));
  chunked.chunk_bytes = 65'536;
  // Only 5 bytes follow the announced length; the announcement alone has to be enough to refuse
  // the picture.
  FakeReply announced = FakeReply::with(200, "short");
  announced.content_length = kLargestPictureBytes + 1;
  const Case cases[] = {
      {"one byte over, with its length", FakeReply::with(200, std::string(kLargestPictureBytes + 1, 'x'))},
      {"one byte over, without a length", chunked},
      {"a longer length announced", announced},
      {"status 404", FakeReply::with(404, "nope")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefreshBed r;
    // The large picture is the day and /ok.webp the night of the same node, so a refused picture
    // must not stop the one after it.
    const std::string day = "https://" + kDownloadHost + "/big.webp";
    r.service.on("GET", "/client/location-backgrounds",
                 FakeReply::with(200, backgrounds_reply(day, "https://" + kDownloadHost + "/ok.webp").dump()));
    r.downloads.on("GET", "/big.webp", c.reply);
    r.downloads.on("GET", "/ok.webp", FakeReply::with(200, std::string(kLargestPictureBytes, 'y')));
    r.bed.run(refresh_backgrounds(*r.engine, false));
    const std::filesystem::path dir = *r.engine->backgrounds_dir();
    EXPECT_FALSE(std::filesystem::exists(dir / "big.webp"));
    // A refused download must not leave a partial file behind either.
    EXPECT_FALSE(std::filesystem::exists(dir / "big.tmp"));
    EXPECT_EQ(std::filesystem::file_size(dir / "ok.webp"), kLargestPictureBytes);  // exactly the limit is kept
    EXPECT_EQ(r.data().backgrounds.size(), 1u);                                    // the list is stored all the same
  }
}

// A folder already holding (nearly) 256 MiB gets no more pictures: one that would pass the limit
// is not written and ends the downloads, and a full folder starts none.
TEST(BackgroundsRefresh, TheFolderStopsGrowingAt256MiB) {
  struct Case {
    const char* name;
    std::uintmax_t held;
    std::size_t want_downloads;
    bool want_first_written;
  };
  // Each picture has 8 bytes. With 10 bytes of room the first fits and leaves 2, so the second is
  // requested but not written: 2 requests. With 5 the first is requested and dropped, and the
  // second is never asked for: 1 request. With no room there is no request at all.
  const Case cases[] = {
      {"room for the first picture only", kPicturesFolderLimitBytes - 10, 2, true},
      {"room for none", kPicturesFolderLimitBytes - 5, 1, false},
      {"full", kPicturesFolderLimitBytes, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefreshBed r;
    const std::filesystem::path dir = *r.engine->backgrounds_dir();
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file exists, empty, before
    // it is resized.
    std::ofstream{dir / "old.webp"};
    std::filesystem::resize_file(dir / "old.webp", c.held);  // sparse: the size is what counts
    const std::string first = "https://" + kDownloadHost + "/first.webp";
    const std::string second = "https://" + kDownloadHost + "/second.webp";
    r.service.on("GET", "/client/location-backgrounds", FakeReply::with(200, backgrounds_reply(first, second).dump()));
    r.downloads.on("GET", "/first.webp", FakeReply::with(200, "8 bytes!"));
    r.downloads.on("GET", "/second.webp", FakeReply::with(200, "8 bytes!"));

    r.bed.run(refresh_backgrounds(*r.engine, false));

    EXPECT_EQ(r.downloads.request_count(), c.want_downloads);
    EXPECT_EQ(std::filesystem::exists(dir / "first.webp"), c.want_first_written);
    EXPECT_FALSE(std::filesystem::exists(dir / "second.webp"));
    EXPECT_EQ(r.data().backgrounds.size(), 1u);  // the list is stored all the same
  }
}

TEST(BackgroundsRefresh, AtMost200NodesAreKeptAndFetched) {
  RefreshBed r;
  json nodes = json::array();
  // One node over the limit. Each has a single picture with its own name, p0 to p200, so a kept
  // node costs exactly one request.
  for (int i = 0; i < 201; ++i) {
    nodes.push_back(
        {{"name", "n" + std::to_string(i)}, {"day", "https://" + kDownloadHost + "/p" + std::to_string(i) + ".webp"}});
  }
  r.service.on("GET", "/client/location-backgrounds",
               FakeReply::with(200, json{{"schemaVersion", 1}, {"nodes", nodes}}.dump()));

  r.bed.run(refresh_backgrounds(*r.engine, false));

  EXPECT_EQ(r.data().backgrounds.size(), 200u);
  EXPECT_EQ(r.downloads.request_count(), 200u);  // each a 404 here, so nothing is written
  // The count alone would not tell which node was left out: it has to be the last one, number 201,
  // whose picture is p200.
  for (const zorv::testing::RecordedRequest& request : r.downloads.requests()) EXPECT_NE(request.target, "/p200.webp");
}

TEST(BackgroundsRefresh, WithoutACacheFolderNothingIsDownloaded) {
  // `false` drops the cache home before the engine is made, so the engine has no folder for
  // pictures.
  RefreshBed r{{}, false};
  r.service.on("GET", "/client/location-backgrounds",
               FakeReply::with(200, backgrounds_reply("https://" + kDownloadHost + "/a.webp", "").dump()));
  r.bed.run(refresh_backgrounds(*r.engine, false));
  EXPECT_EQ(r.engine->backgrounds_dir(), std::nullopt);
  EXPECT_EQ(r.downloads.request_count(), 0u);
  // Storing the list does not depend on the folder; only the downloads do.
  EXPECT_EQ(r.data().backgrounds.size(), 1u);
  // A missing cache home must not turn into a fallback to the system's temporary folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "zorv-vpn" / "backgrounds" / "a.webp"));
}

TEST(BackgroundsRefresh, UnusableListKeepsTheStoredOne) {
  store::StoreData data;
  data.backgrounds = {store::Background{.name = "old"}};
  // 90'000'000 ms are 25 hours, past the 24 of the freshness. The list is therefore asked for, and
  // it is the reply that gets refused.
  data.backgrounds_updated_at = kStart - 90'000'000;
  RefreshBed r{data};
  // The usable replies above carry version 1. Accepting this one would replace the stored list
  // with its empty `nodes`.
  r.service.on("GET", "/client/location-backgrounds", FakeReply::with(200, R"({"schemaVersion": 2, "nodes": []})"));
  r.bed.run(refresh_backgrounds(*r.engine, false));
  EXPECT_EQ(r.data().backgrounds, data.backgrounds);
  // The old time stays as well, so the list remains due.
  EXPECT_EQ(r.data().backgrounds_updated_at, data.backgrounds_updated_at);
}

// A user-imported record without a country: the kind that is asked about when its label yields an
// IPv4 address.
ConfigRecord imported(std::string id, std::string label) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.origin = RecordOrigin::kUserImported;
  r.endpoint_label = std::move(label);
  return r;
}

TEST(IpCountriesRefresh, AsksAboutImportedServersAndStoresTheAnswer) {
  store::StoreData data;
  // The port and the "+3" after it are cut off before sending, and the IPv6 server is left out. It
  // stands in the middle on purpose: the second answer belongs to the third record, so matching by
  // record position would show up as an error.
  data.records = {imported("a", "198.51.100.20:8443 +3"), imported("v6", "[2001:db8::1]:443"),
                  imported("b", "198.51.100.21:443")};
  RefreshBed r{data};
  // The status is not looked at: the body decides.
  r.service.on("POST", "/client/ip-countries", FakeReply::with(500, R"({"ok": true, "countries": ["de", null]})"));
  r.bed.run(refresh_ip_countries(*r.engine));

  ASSERT_EQ(r.service.request_count(), 1u);
  EXPECT_EQ(json::parse(r.service.requests()[0].body), json::parse(R"({"ips": ["198.51.100.20", "198.51.100.21"]})"));
  const store::StoreData stored = r.data();
  // The answer "de" is stored in capitals. The null for the other address leaves its country
  // unset, so that record stays a candidate.
  EXPECT_EQ(stored.records[0].country_code, "DE");
  EXPECT_EQ(stored.records[1].country_code, std::nullopt);
  EXPECT_EQ(stored.records[2].country_code, std::nullopt);
}

TEST(IpCountriesRefresh, AShortOrRefusedAnswerChangesNothing) {
  // Two addresses are sent. The first body has one country for them, and the second has the right
  // number but says `ok` is false.
  for (const char* body : {R"({"ok": true, "countries": ["de"]})", R"({"ok": false, "countries": ["de", "fr"]})"}) {
    SCOPED_TRACE(body);
    // The second label has no port and still counts as an address. Otherwise only one would be
    // sent, and the single "de" would fit it.
    RefreshBed r{store::StoreData{.records = {imported("a", "198.51.100.20:443"), imported("b", "198.51.100.21")}}};
    r.service.on("POST", "/client/ip-countries", FakeReply::with(200, body));
    r.bed.run(refresh_ip_countries(*r.engine));
    EXPECT_EQ(r.data().records[0].country_code, std::nullopt);
  }
}

TEST(IpCountriesRefresh, AGatewayStatusIsThisPathsAnswer) {
  RefreshBed r{store::StoreData{.records = {imported("a", "198.51.100.20:443")}}};
  r.service.on("POST", "/client/ip-countries", FakeReply::with(503, R"({"ok": true, "countries": ["se"]})"));
  r.bed.run(refresh_ip_countries(*r.engine));
  EXPECT_EQ(r.data().records[0].country_code, "SE");  // no failover on a 503 for this POST
}

TEST(IpCountriesRefresh, NothingToAskAbout) {
  // Each record fails just one condition: this one is not user-imported, and the next already has
  // a country. Both labels hold IPv4 addresses, so nothing else keeps them out.
  ConfigRecord managed = imported("m", "198.51.100.20:443");
  managed.origin = RecordOrigin::kZorvManaged;
  ConfigRecord known = imported("k", "198.51.100.21:443");
  known.country_code = "NL";
  RefreshBed r{store::StoreData{.records = {managed, known}}};
  r.bed.run(refresh_ip_countries(*r.engine));
  // With no candidates the refresh ends before the look-ups, rather than posting an empty list.
  EXPECT_EQ(r.service.request_count(), 0u);
}

}  // namespace
}  // namespace zorv::engine
