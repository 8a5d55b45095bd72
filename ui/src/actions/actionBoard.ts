// Commands the page has started, each under a key that names what asked for it. The back end may
// answer seconds later, while the user does something else; the board decides what that answer may
// still change:
// - one press, one command: a key's run is refused while another of that key is going ("once"), or
//   the newer one drops the older ("replace": a new input supersedes a search);
// - an answer reaches the screen only while its run is still the key's current one: a newer run or
//   an abandon (Cancel, a closed dialog, a left view) drops it, though what the back end did stays done.
// A finished run's outcome stays on the board until the screen clears it, so a view opened again
// shows what arrived while it was closed.

export type Outcome<T> = { ok: true; value: T } | { ok: false; failure: unknown };

/** What a run's work can ask midway: false once the run was superseded or abandoned. */
export interface RunTicket {
  isCurrent(): boolean;
}

export type StartMode = "once" | "replace";

interface Entry {
  readonly ticket: RunTicket;
  readonly detail: string | null;
  running: boolean;
  outcome: Outcome<unknown> | null;
}

export class ActionBoard {
  private readonly entries = new Map<string, Entry>();
  private readonly listeners = new Set<(key: string) => void>();

  isRunning(key: string): boolean {
    return this.entries.get(key)?.running ?? false;
  }

  /** The last finished run's outcome, until cleared or a new run of the key starts. */
  outcome<T>(key: string): Outcome<T> | null {
    return (this.entries.get(key)?.outcome as Outcome<T> | null | undefined) ?? null;
  }

  /** What the key's run (going or finished) was started for, as given to `start`. */
  detail(key: string): string | null {
    return this.entries.get(key)?.detail ?? null;
  }

  /**
   * Runs `work` under `key`. Resolves with its outcome while the run is still current; with null when
   * it was refused (a run of the key is going, mode "once") or dropped before it ended. A failure is an
   * outcome, never a rejection. `detail` says which of the key's choices was pressed (a channel, a row),
   * for a view opened again to mark it.
   */
  start<T>(key: string, work: (ticket: RunTicket) => Promise<T>, mode: StartMode = "once", detail: string | null = null): Promise<Outcome<T> | null> {
    if (mode === "once" && this.isRunning(key)) return Promise.resolve(null);
    const entry: Entry = { ticket: { isCurrent: () => this.entries.get(key) === entry }, detail, running: true, outcome: null };
    this.entries.set(key, entry);
    this.changed(key);
    const settle = (outcome: Outcome<T>): Outcome<T> | null => {
      if (!entry.ticket.isCurrent()) return null;
      entry.running = false;
      entry.outcome = outcome;
      this.changed(key);
      return outcome;
    };
    let running: Promise<T>;
    try {
      running = work(entry.ticket);
    } catch (failure) {
      running = Promise.reject(failure);
    }
    return running.then(
      (value) => settle({ ok: true, value }),
      (failure: unknown) => settle({ ok: false, failure }),
    );
  }

  /** Drops the key's run and outcome: nothing it answers later changes the screen. */
  abandon(key: string): void {
    if (this.entries.delete(key)) this.changed(key);
  }

  /** Forgets a finished run's outcome once the screen is done with it; a running key is left alone. */
  clear(key: string): void {
    const entry = this.entries.get(key);
    if (entry && !entry.running) this.abandon(key);
  }

  /** Abandons every key; for a board that belongs to a view that is going away. */
  abandonAll(): void {
    for (const key of [...this.entries.keys()]) this.abandon(key);
  }

  subscribe(listener: (key: string) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private changed(key: string) {
    for (const listener of [...this.listeners]) listener(key);
  }
}
