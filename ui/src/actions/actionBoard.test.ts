import { describe, expect, it } from "vitest";
import { ActionBoard } from "./actionBoard";

/** A promise the test settles by hand, as a held answer of the back end. */
function held<T>() {
  let resolve!: (value: T) => void;
  let reject!: (failure: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

describe("ActionBoard", () => {
  it("refuses a second run of a running key and takes one again once it answered", async () => {
    const board = new ActionBoard();
    const first = held<string>();
    let calls = 0;
    const started = board.start("k", () => (calls++, first.promise));
    expect(await board.start("k", () => (calls++, Promise.resolve("second")))).toBeNull();
    expect(board.isRunning("k")).toBe(true);
    first.resolve("first");
    expect(await started).toEqual({ ok: true, value: "first" });
    expect(board.isRunning("k")).toBe(false);
    expect(await board.start("k", () => (calls++, Promise.resolve("third")))).toEqual({ ok: true, value: "third" });
    expect(calls).toBe(2);
  });

  it("drops an answer that comes after the run was replaced or abandoned", async () => {
    const cases = [
      { name: "replaced", drop: (board: ActionBoard) => void board.start("k", () => new Promise(() => {}), "replace") },
      { name: "abandoned", drop: (board: ActionBoard) => board.abandon("k") },
      { name: "abandoned with every key", drop: (board: ActionBoard) => board.abandonAll() },
    ];
    for (const c of cases) {
      const board = new ActionBoard();
      const answer = held<string>();
      let currentAtAnswer: boolean | undefined;
      const started = board.start("k", async (ticket) => {
        const value = await answer.promise;
        currentAtAnswer = ticket.isCurrent();
        return value;
      });
      c.drop(board);
      answer.resolve("late");
      expect(await started, c.name).toBeNull();
      expect(currentAtAnswer, c.name).toBe(false);
      expect(board.outcome("k"), c.name).toBeNull();
    }
  });

  it("keeps a failure as an outcome until cleared, and a new run forgets the last outcome", async () => {
    const board = new ActionBoard();
    expect(await board.start("k", () => Promise.reject("RATE_LIMITED"))).toEqual({ ok: false, failure: "RATE_LIMITED" });
    expect(await board.start("thrown", () => {
      throw new Error("synchronous");
    })).toMatchObject({ ok: false });
    expect(board.outcome("k")).toEqual({ ok: false, failure: "RATE_LIMITED" });

    const next = held<number>();
    const started = board.start("k", () => next.promise);
    expect(board.outcome("k")).toBeNull();
    board.clear("k"); // running: left alone
    next.resolve(7);
    expect(await started).toEqual({ ok: true, value: 7 });
    board.clear("k");
    expect(board.outcome("k")).toBeNull();
  });

  it("keeps what a run was started for while it goes and after it answered, and only for that run", async () => {
    const board = new ActionBoard();
    const answer = held<null>();
    const started = board.start("k", () => answer.promise, "once", "mirror2");
    expect(await board.start("k", () => Promise.resolve(null), "once", "telegram")).toBeNull();
    expect(board.detail("k")).toBe("mirror2");
    answer.resolve(null);
    await started;
    expect(board.detail("k")).toBe("mirror2");
    await board.start("k", () => Promise.resolve(null));
    expect(board.detail("k")).toBeNull();
    board.abandon("k");
    expect(board.detail("k")).toBeNull();
  });

  it("tells its listeners which key changed", async () => {
    const board = new ActionBoard();
    const seen: string[] = [];
    const stop = board.subscribe((key) => seen.push(key));
    await board.start("a", () => Promise.resolve(1));
    board.abandon("a");
    stop();
    await board.start("b", () => Promise.resolve(2));
    expect(seen).toEqual(["a", "a", "a"]);
  });
});
