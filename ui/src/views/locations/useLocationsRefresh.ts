// The refresh of the location list. It belongs to the page, not the view: leaving and coming back
// while it runs finds it running, and a failure that came meanwhile shows when the view opens.
import { useRef } from "preact/hooks";
import { usePageAction } from "../../actions/useAction";
import type { Commands } from "../../bus/commands";
import type { StateSnapshot } from "../../bus/snapshot";
import type { Runner } from "../viewProps";

/** A refresh whose sync failed, and the time of the last successful sync it saw then. */
interface RefreshFailure {
  syncedAt: number | null;
}

export interface LocationsRefresh {
  refreshing: boolean;
  failed: boolean;
  refresh: () => void;
}

export function useLocationsRefresh(snapshot: StateSnapshot, commands: Commands, onRun: Runner): LocationsRefresh {
  const action = usePageAction<RefreshFailure | null>("refreshLocations");
  const lastSyncedAt = useRef(snapshot.catalogSyncedAt);
  lastSyncedAt.current = snapshot.catalogSyncedAt;

  const refresh = () =>
    void action.start(async () => {
      const seen: { failure: RefreshFailure | null } = { failure: null };
      await onRun(async () => {
        try {
          return await commands.refreshLocations();
        } catch {
          // The runner still gets a snapshot, so the failure shows as the notice, not in the banner.
          seen.failure = { syncedAt: lastSyncedAt.current };
          const next = await commands.getState();
          seen.failure = { syncedAt: next.catalogSyncedAt };
          return next;
        }
      });
      return seen.failure;
    });

  const failure = action.outcome?.ok ? action.outcome.value : null;
  // Only a successful sync moves the sync time: once one came after the failure, the list is current.
  const syncedSince = failure !== null && snapshot.catalogSyncedAt !== null && snapshot.catalogSyncedAt !== failure.syncedAt;
  return { refreshing: action.running, failed: failure !== null && !syncedSince, refresh };
}
