import { describe, expect, it } from "vitest";
import { location } from "../../testing/snapshots";
import { makeTranslate } from "../../i18n/translate";
import { ENGLISH } from "../../i18n/dictionaries";
import { kLatencyCacheKey, LatencyCache, networkTypeOf } from "./latencyCache";
import { gatherHosts, hostSetKey, latencyMapFromCache, latencyText, locationLatency, orderLocations } from "./latencyModel";
import { runProber, type LatencyValue } from "./latencyProber";

const t = makeTranslate(undefined, ENGLISH);
const kDay = 86_400_000;

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const data = new Map(Object.entries(initial));
  return {
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    getItem: (key) => data.get(key) ?? null,
    key: (i) => [...data.keys()][i] ?? null,
    removeItem: (key) => void data.delete(key),
    setItem: (key, value) => void data.set(key, String(value)),
  };
}

describe("latency of a location", () => {
  const map = new Map<string, LatencyValue>([
    ["fast", 20],
    ["slow", 80],
    ["busy", "measuring"],
    ["silent", null],
  ]);
  it.each([
    ["the smallest measured host wins over the service's figure", ["slow", "fast", "silent"], 5, 20],
    ["the service's figure when no host has a number", ["busy"], 42, 42],
    ["a service figure under 3 ms is ignored", ["busy"], 2, "measuring"],
    ["measuring before no answer", ["silent", "busy"], null, "measuring"],
    ["no answer", ["silent"], null, "noAnswer"],
    ["unknown when nothing is known", ["elsewhere"], null, "unknown"],
  ])("%s", (_name, hosts, latencyMs, want) => {
    expect(locationLatency(location({ hosts, latencyMs }), map)).toBe(want);
  });

  it("texts", () => {
    expect([12, "measuring", "noAnswer", "unknown"].map((l) => latencyText(l as never, t))).toEqual(["12 ms", "Measuring…", "No answer", ""]);
  });

  it("orders by tier, then latency weight, then list order", () => {
    const m = new Map<string, LatencyValue>([["a", 50], ["b", 10], ["c", "measuring"], ["d", null]]);
    const list = [
      location({ id: "none-unknown", hosts: [], latencyMs: null }),
      location({ id: "none-noanswer", hosts: ["d"], latencyMs: null }),
      location({ id: "none-measuring", hosts: ["c"], latencyMs: null }),
      location({ id: "none-50", hosts: ["a"], latencyMs: null }),
      location({ id: "premium-slow", tier: "PREMIUM", hosts: ["d"], latencyMs: null }),
      location({ id: "none-10", hosts: ["b"], latencyMs: null }),
      location({ id: "vip-unknown", tier: "VIP", hosts: [], latencyMs: null }),
      location({ id: "none-unknown-2", hosts: [], latencyMs: null }),
    ];
    expect(orderLocations(list, m).map((l) => l.id)).toEqual([
      "vip-unknown", "premium-slow", "none-10", "none-50", "none-measuring", "none-unknown", "none-unknown-2", "none-noanswer",
    ]);
  });

  it("the host-set key ignores order and repeats", () => {
    const one = gatherHosts([location({ hosts: ["b", "a", ""] }), location({ hosts: ["a"] })]);
    expect(one).toEqual(["b", "a", "a"]);
    expect(hostSetKey(one)).toBe(hostSetKey(["a", " B"]));
    expect(hostSetKey(["a", "c"])).not.toBe(hostSetKey(["a", "b"]));
  });
});

describe("latency cache", () => {
  it("reads back what it stored, keyed by network and lower-cased host, fresh for a day", () => {
    const storage = memoryStorage();
    new LatencyCache(storage).store("Host.Example", { milliseconds: 31, network: "wifi", measuredAt: 1000 });
    expect(JSON.parse(storage.getItem(kLatencyCacheKey)!)).toEqual({ "wifi|host.example": { milliseconds: 31, network: "wifi", measuredAt: 1000 } });
    const cache = new LatencyCache(storage);
    expect(cache.fresh("wifi", "host.EXAMPLE", 1000 + kDay)?.milliseconds).toBe(31);
    expect(cache.fresh("wifi", "host.example", 1001 + kDay)).toBeUndefined();
    expect(cache.fresh("ethernet", "host.example", 1000)).toBeUndefined();
    expect(latencyMapFromCache([" HOST.example "], cache, "wifi", 2000)).toEqual(new Map([["host.example", 31]]));
  });

  it("starts empty from unreadable storage and survives a failing write", () => {
    const broken = memoryStorage({ [kLatencyCacheKey]: "{not json" });
    expect(new LatencyCache(broken).fresh("unknown", "a", 0)).toBeUndefined();
    const throwing = { ...memoryStorage(), getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("full"); } } as Storage;
    const cache = new LatencyCache(throwing);
    cache.store("a", { milliseconds: 9, network: "unknown", measuredAt: 5 });
    expect(cache.fresh("unknown", "a", 5)?.milliseconds).toBe(9);
  });

  it("the network type is the platform's, else unknown", () => {
    expect(networkTypeOf({ connection: { type: "wifi" } } as unknown as Navigator)).toBe("wifi");
    expect(networkTypeOf({} as Navigator)).toBe("unknown");
  });
});

describe("prober", () => {
  async function run(hosts: string[], answers: Record<string, number | null | "reject">, cache = new LatencyCache(memoryStorage()), stopAfter?: string) {
    let clock = 10_000;
    const events: string[] = [];
    await runProber(hosts, {
      goesOn: () => stopAfter === undefined || !events.includes(stopAfter),
      cache,
      network: "unknown",
      probe: (host) => {
        events.push(`probe ${host}`);
        const answer = answers[host];
        return answer === "reject" ? Promise.reject("HELPER_UNAVAILABLE") : Promise.resolve(answer ?? null);
      },
      now: () => clock,
      sleep: async (ms) => {
        events.push(`sleep ${ms}`);
        clock += ms;
      },
      report: (host, value) => events.push(`${host}=${value}`),
    });
    return { events, cache, at: clock };
  }

  it("probes each trimmed host once, in order, 120 ms apart; fast, missing and failed answers count as no answer", async () => {
    const { events, cache } = await run(["a", " b ", "A", "", "c", "d"], { a: 40, b: 2.5, c: "reject", d: 3 });
    expect(events).toEqual([
      "a=measuring", "probe a", "a=40", "sleep 120",
      "b=measuring", "probe b", "b=null", "sleep 120",
      "c=measuring", "probe c", "c=null", "sleep 120",
      "d=measuring", "probe d", "d=3",
    ]);
    expect(cache.fresh("unknown", "b", 10_000)).toEqual({ milliseconds: null, network: "unknown", measuredAt: 10_120 });
  });

  it("skips hosts with a fresh entry, a fresh no-answer too", async () => {
    const cache = new LatencyCache(memoryStorage());
    cache.store("a", { milliseconds: null, network: "unknown", measuredAt: 9_000 });
    cache.store("b", { milliseconds: 50, network: "unknown", measuredAt: 10_000 - kDay - 1 });
    const { events } = await run(["a", "b"], { b: 60 }, cache);
    expect(events).toEqual(["b=measuring", "probe b", "b=60"]);
  });

  it.each([
    ["while a probe is out: its answer is neither stored nor reported", "probe b", ["a=measuring", "probe a", "a=40", "sleep 120", "b=measuring", "probe b"]],
    ["in the gap: the next host is not probed", "sleep 120", ["a=measuring", "probe a", "a=40", "sleep 120"]],
  ])("a stopped run stops %s", async (_name, stopAfter, want) => {
    const cache = new LatencyCache(memoryStorage());
    const { events } = await run(["a", "b", "c"], { a: 40, b: 50, c: 60 }, cache, stopAfter);
    expect(events).toEqual(want);
    expect(cache.fresh("unknown", "a", 10_000)?.milliseconds).toBe(40);
    expect(cache.fresh("unknown", "b", 10_000)).toBeUndefined();
  });
});
