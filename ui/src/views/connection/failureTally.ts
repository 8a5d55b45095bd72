// Counts recent failed connections so that repeated trouble offers a report to support.
import type { ConnectionStatus } from "../../bus/snapshot";

export interface FailureTally {
  lastKey: string | null;
  timesMs: number[];
  /** The code of a failure just counted from a connect's own answer, which the snapshot then shows. */
  answeredCode: string | null;
}

export const kEmptyTally: FailureTally = { lastKey: null, timesMs: [], answeredCode: null };

const kWindowMs = 600_000;
const kTimeUnitMs = 4096;
const kReportAfter = 3;

const failureKey = (errorCode: string | null, atMs: number) => `${errorCode}:${Math.floor(atMs / kTimeUnitMs)}`;

/** One failure per code and 4096-ms unit, however many polls report it. */
export function tallyFailure(
  tally: FailureTally,
  status: ConnectionStatus,
  errorCode: string | null,
  nowMs: number,
): FailureTally {
  const answered = tally.answeredCode;
  if (answered !== null) {
    // The snapshot that follows a connect's answer shows the failure already counted from that answer.
    tally = { ...tally, answeredCode: null };
    if (status === "failed" && errorCode === answered) return tally;
  }
  if (status === "connected") return { lastKey: tally.lastKey, timesMs: [], answeredCode: null };
  if (status !== "failed") return tally;
  const key = failureKey(errorCode, nowMs);
  if (key === tally.lastKey) return tally;
  return { lastKey: key, timesMs: [...tally.timesMs.filter((time) => nowMs - time < kWindowMs), nowMs], answeredCode: null };
}

/**
 * A connect that ended, from its own answer. A connect that fails within one poll leaves the snapshot
 * "failed" as it was, which the snapshot's changes never show; a poll that did show this failure while
 * the connect ran (counted at or after `startedMs` with the same code) has counted it already.
 */
export function tallyConnectAnswer(
  tally: FailureTally,
  status: ConnectionStatus,
  errorCode: string | null,
  startedMs: number,
  nowMs: number,
): FailureTally {
  if (status !== "failed") return tallyFailure({ ...tally, answeredCode: null }, status, errorCode, nowMs);
  const lastMs = tally.timesMs[tally.timesMs.length - 1];
  if (lastMs !== undefined && lastMs >= startedMs && tally.lastKey === failureKey(errorCode, lastMs)) return tally;
  return { ...tallyFailure({ ...tally, answeredCode: null }, status, errorCode, nowMs), answeredCode: errorCode };
}

export function offersReport(tally: FailureTally): boolean {
  return tally.timesMs.length >= kReportAfter;
}
