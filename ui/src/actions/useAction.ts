// The views' hold on the commands they start (see actionBoard.ts). A press goes through `start`;
// `running` disables the control that started it; `outcome` is what the screen shows of the answer.
import { createContext } from "preact";
import { useContext, useEffect, useRef, useState } from "preact/hooks";
import { ActionBoard, type Outcome, type RunTicket, type StartMode } from "./actionBoard";
import type { PageActionKey } from "./pageActionKeys";

export interface Action<T> {
  /** A run is going: the control that starts it stays disabled, and a press is ignored anyway. */
  running: boolean;
  outcome: Outcome<T> | null;
  /** The `detail` the running or finished run was started with (which channel or row was pressed). */
  detail: string | null;
  /** Null when refused (already running) or when the answer came after the run was dropped. */
  start(work: (ticket: RunTicket) => Promise<T>, mode?: StartMode, detail?: string): Promise<Outcome<T> | null>;
  /** Cancel: whatever the run answers later changes nothing on the screen. */
  abandon(): void;
  /** Forget a shown outcome; a running key is left alone. */
  clear(): void;
}

/** The page-wide board; the shell provides one, and a view rendered alone (unit tests) gets a board of its own. */
export const PageActions = createContext<ActionBoard | null>(null);

function useBoardAction<T>(board: ActionBoard, key: string): Action<T> {
  const [, setVersion] = useState(0);
  const running = board.isRunning(key);
  const outcome = board.outcome<T>(key);
  const shown = useRef({ running, outcome });
  shown.current = { running, outcome };
  useEffect(() => {
    const bump = () => setVersion((version) => version + 1);
    const stop = board.subscribe((changed) => changed === key && bump());
    // A change between this render and the subscription would otherwise go unseen.
    if (board.isRunning(key) !== shown.current.running || board.outcome(key) !== shown.current.outcome) bump();
    return stop;
  }, [board, key]);
  return {
    running,
    outcome,
    detail: board.detail(key),
    start: (work, mode, detail) => board.start(key, work, mode, detail),
    abandon: () => board.abandon(key),
    clear: () => board.clear(key),
  };
}

/**
 * A command whose effect outlives the view that started it (an install, a redeemed code, a support
 * message, a renewal link, a connect): while it runs, the view opened again finds it running, and an
 * answer that came while the view was closed is shown when it opens. Leaving forgets a shown outcome.
 */
export function usePageAction<T>(key: PageActionKey | `${PageActionKey}:${string}`): Action<T> {
  const shared = useContext(PageActions);
  const [alone] = useState(() => new ActionBoard());
  const board = shared ?? alone;
  useEffect(() => () => board.clear(key), [board, key]);
  return useBoardAction<T>(board, key);
}

/**
 * A command that belongs to this component alone (a check, a search, a pick): when the component goes,
 * the run is dropped, so its answer lands nowhere.
 */
export function useOwnAction<T>(): Action<T> {
  const [board] = useState(() => new ActionBoard());
  useEffect(() => () => board.abandonAll(), [board]);
  return useBoardAction<T>(board, "own");
}
