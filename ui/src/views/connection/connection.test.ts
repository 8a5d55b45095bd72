import { describe, expect, it } from "vitest";
import { ENGLISH } from "../../i18n/dictionaries";
import { makeTranslate } from "../../i18n/translate";
import { location, snapshot, withConnection } from "../../testing/snapshots";
import { adviceFor } from "./advice";
import { endpointAddress, pillClass, powerModel, selectorModel, statusTextKey } from "./connectionModel";
import { kEmptyTally, offersReport, tallyConnectAnswer, tallyFailure, type FailureTally } from "./failureTally";
import type { ImportedView, StateSnapshot } from "../../bus/snapshot";

const t = makeTranslate(undefined, ENGLISH);
const now = Date.parse("2030-06-01T12:00:00Z");
const mine: ImportedView = { id: "imported:ab", name: "🇯🇵 Tokyo box", protocol: "XRAY", endpoint: "[2001:db8::1]:443", countryCode: null, listId: null, tier: null };

describe("selector", () => {
  const de = location({ id: "de", countryCode: "DE", address: "203.0.113.10" });
  const base = snapshot({ locations: [de], imported: [mine] });

  it.each([
    ["auto while idle reads Auto", base, { title: "Auto", flag: "🌐", address: null, traffic: null }],
    [
      "auto once connected names the connected location",
      withConnection(base, { status: "connected", locationId: "de", rxBytes: 1536, txBytes: 10 }),
      { title: "Germany", flag: "🇩🇪", address: "203.0.113.10", traffic: { down: "1.5 KB", up: "10 B" } },
    ],
    [
      "a chosen location while idle",
      { ...base, selection: { mode: "location", id: "de" } },
      { title: "Germany", flag: "🇩🇪", address: null, traffic: null },
    ],
    [
      "a connected imported key strips port and brackets",
      withConnection({ ...base, selection: { mode: "imported", id: mine.id } }, { status: "connected", configId: mine.id, rxBytes: 0, txBytes: 0 }),
      { title: "Tokyo box", flag: "🇯🇵", address: "2001:db8::1", traffic: { down: "0 B", up: "0 B" } },
    ],
    [
      "connected somewhere unknown uses the connection's name and country",
      withConnection({ ...base, selection: { mode: "location", id: "gone" } }, { status: "connected", name: "Far · VLESS", countryCode: "NL" }),
      { title: "Far · VLESS", flag: "🇳🇱", address: null, traffic: { down: "—", up: "—" } },
    ],
  ] as [string, StateSnapshot, object][])("%s", (_name, s, want) => {
    const { visible, ...shown } = selectorModel(s, t, "en");
    expect(visible).toBe(true);
    expect(shown).toEqual(want);
  });

  it("an imported key without country or flag shows the puzzle", () => {
    const plain = { ...mine, name: "Box" };
    expect(selectorModel(snapshot({ imported: [plain], selection: { mode: "imported", id: plain.id } }), t, "en").flag).toBe("🧩");
  });

  it("hides when nothing can be connected", () => {
    expect(selectorModel(snapshot({ locations: [location({ available: false })] }), t, "en").visible).toBe(false);
  });

  it.each([
    ["[2001:db8::1]:443", "2001:db8::1"],
    ["example.com:8443", "example.com"],
    ["example.com", "example.com"],
    ["2001:db8::1", "2001:db8::1"],
    ["[2001:db8::1]", "2001:db8::1"],
  ])("endpointAddress(%j)", (endpoint, want) => {
    expect(endpointAddress(endpoint)).toBe(want);
  });
});

describe("status and power", () => {
  const ended = snapshot({ subscriptionEndsAt: "2020-01-01T00:00:00Z" });
  it.each([
    ["idle with an ended subscription", ended, "connection.subscriptionExpired"],
    ["idle with ended access but own keys", { ...ended, imported: [mine] }, "connection.disconnected"],
    ["connected and online", withConnection(snapshot(), { status: "connected" }), "connection.connected"],
    ["connected without internet", { ...withConnection(snapshot(), { status: "connected" }), online: false }, "connection.noInternet"],
    ["connecting", withConnection(snapshot(), { status: "connecting" }), "connection.connecting"],
    ["disconnecting", withConnection(snapshot(), { status: "disconnecting" }), "linux.status.disconnecting"],
    ["failed", withConnection(snapshot(), { status: "failed" }), "connection.disconnected"],
  ] as [string, StateSnapshot, string][])("%s", (_name, s, want) => {
    expect(statusTextKey(s, now)).toBe(want);
  });

  it("the pill is an error only while the advice shows", () => {
    const failed = withConnection(snapshot(), { status: "failed", errorCode: "NO_TRAFFIC" });
    expect(pillClass(failed, true)).toBe("error");
    expect(pillClass(failed, false)).toBe("failed");
  });

  it.each([
    ["idle in auto", snapshot(), { disabled: false, labelKey: "connection.connect", connected: false, retrySelectedLocation: false }],
    ["idle on a location", snapshot({ selection: { mode: "location", id: "de" } }), { disabled: false, labelKey: "connection.connect", connected: false, retrySelectedLocation: true }],
    ["connected", withConnection(snapshot(), { status: "connected" }), { disabled: false, labelKey: "connection.disconnect", connected: true, retrySelectedLocation: false }],
    ["busy", withConnection(snapshot(), { status: "disconnecting" }), { disabled: true, labelKey: "connection.connect", connected: false, retrySelectedLocation: false }],
    ["without the helper", snapshot({ helperAvailable: false }), { disabled: true, labelKey: "connection.connect", connected: false, retrySelectedLocation: false }],
  ] as const)("power: %s", (_name, s, want) => {
    expect(powerModel(s)).toEqual(want);
  });
});

describe("advice", () => {
  const failed = (code: string, extra = {}) => withConnection(snapshot(extra), { status: "failed", errorCode: code, error: `msg ${code}` });
  const imported = { selection: { mode: "imported", id: mine.id } as const, imported: [mine] };

  it.each([
    ["NO_TRAFFIC", imported, "imported_no_traffic", 3, ["chooseZorvLocation"]],
    ["NO_TRAFFIC", {}, "no_traffic_zorv", 2, ["selectAuto", "chooseLocation"]],
    ["LOCATION_DISABLED", {}, "location_unavailable", 1, ["selectAuto"]],
    ["NO_CONFIG_FOR_LOCATION", {}, "location_unavailable", 1, ["selectAuto"]],
    ["NO_INTERNET", {}, null, 0, ["retry"]],
    ["NO_CONFIG", {}, "no_candidate", 2, ["refreshLocations"]],
    ["API_UNAVAILABLE", {}, "api_unavailable", 2, ["refreshLocations"]],
    ["NO_ACTIVE_SUBSCRIPTION", { imported: [mine] }, "subscription_expired", 2, ["renewSubscription", "myConfigs"]],
    ["NO_ACTIVE_SUBSCRIPTION", {}, "subscription_expired", 1, ["renewSubscription"]],
    ["HELPER_OUTDATED", {}, null, 1, ["openSettings"]],
    ["TUNNEL_BUSY", {}, null, 0, ["retry"]],
    ["DNS_FAILURE", imported, "imported_tunnel_failed", 2, ["addConfig"]],
    ["CONFIG_INVALID", {}, "unknown", 2, ["selectAuto", "retry"]],
    ["IMPORTED_CONFIG_MISSING", {}, null, 0, ["chooseZorvLocation"]],
    ["SOMETHING_NEW", {}, "unknown", 2, ["selectAuto", "retry"]],
  ])("%s %j", (code, extra, name, tips, actions) => {
    const advice = adviceFor(failed(code, extra))!;
    expect([advice.name, advice.tipKeys.length, advice.actions, advice.key]).toEqual([name, tips, actions, `${code}:msg ${code}`]);
    for (const key of advice.tipKeys) expect(t(key)).not.toBe(key);
    if (name) expect(t(`troubleshooting.${name}.title`)).not.toContain("troubleshooting");
  });

  it("has none unless failed with a code", () => {
    expect(adviceFor(withConnection(snapshot(), { status: "failed" }))).toBeNull();
    expect(adviceFor(withConnection(snapshot(), { status: "idle", errorCode: "NO_TRAFFIC" }))).toBeNull();
  });
});

describe("failure tally", () => {
  const run = (steps: [string, string | null, number][]) =>
    steps.reduce((tally, [status, code, at]) => tallyFailure(tally, status as never, code, at), kEmptyTally);

  it.each([
    ["three failures within ten minutes offer a report", [["failed", "NO_TRAFFIC", 0], ["failed", "NO_TRAFFIC", 5_000], ["failed", "NO_TRAFFIC", 10_000]], true],
    ["the same code within one 4096-ms unit counts once", [["failed", "NO_TRAFFIC", 4096], ["failed", "NO_TRAFFIC", 5000], ["failed", "NO_TRAFFIC", 8191]], false],
    ["another code in the same unit counts", [["failed", "NO_TRAFFIC", 4096], ["failed", "TUNNEL_DIED", 4100], ["failed", "NO_TRAFFIC", 9000]], true],
    ["a success empties the count", [["failed", "A", 0], ["failed", "A", 5_000], ["connected", null, 6_000], ["failed", "A", 10_000]], false],
    ["failures older than ten minutes drop out", [["failed", "A", 0], ["failed", "A", 5_000], ["failed", "A", 605_000]], false],
  ] as const)("%s", (_name, steps, want) => {
    expect(offersReport(run(steps as unknown as [string, string | null, number][]))).toBe(want);
  });
});

describe("failure tally with connect answers", () => {
  // ["answer", status, code, startedMs, endedMs] is a connect's answer; ["poll", status, code, atMs] a snapshot change.
  type Step = ["answer", string, string | null, number, number] | ["poll", string, string | null, number];
  const run = (steps: Step[]) =>
    steps.reduce<FailureTally>(
      (tally, step) =>
        step[0] === "answer"
          ? tallyConnectAnswer(tally, step[1] as never, step[2], step[3], step[4])
          : tallyFailure(tally, step[1] as never, step[2], step[3]),
      kEmptyTally,
    );

  it.each<[string, Step[], number]>([
    ["failed answers count though the snapshot stays failed", [["poll", "failed", "T", 0], ["answer", "failed", "T", 5_000, 5_100], ["answer", "failed", "T", 10_000, 10_100]], 3],
    ["the snapshot after a counted answer does not count it again", [["answer", "failed", "T", 4_000, 4_095], ["poll", "failed", "T", 4_097], ["answer", "failed", "T", 9_000, 9_100], ["poll", "failed", "T", 9_100]], 2],
    ["a failure a poll saw while the connect ran is counted once", [["poll", "connecting", null, 1_000], ["poll", "failed", "T", 4_095], ["answer", "failed", "T", 1_000, 4_097]], 1],
    ["a failure seen before the connect started does not stop it counting", [["poll", "failed", "T", 0], ["answer", "failed", "T", 8_200, 8_300]], 2],
    ["the mark is for the next snapshot only", [["answer", "failed", "T", 0, 100], ["poll", "connecting", null, 5_000], ["poll", "failed", "T", 9_000]], 2],
    ["a connected answer empties the count", [["answer", "failed", "T", 0, 100], ["answer", "failed", "T", 5_000, 5_100], ["answer", "connected", null, 9_000, 9_100]], 0],
  ])("%s", (_name, steps, want) => {
    expect(run(steps).timesMs).toHaveLength(want);
  });
});
