// The connection status of the newest snapshot the shell holds, for work that outlives the view that
// started it: a latency run goes on after the locations close, yet must stop once a tunnel comes up.
import { createContext } from "preact";
import type { ConnectionStatus } from "../bus/snapshot";

export const LatestStatus = createContext<(() => ConnectionStatus) | null>(null);
