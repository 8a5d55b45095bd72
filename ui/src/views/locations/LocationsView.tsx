// The locations screen: the user's own keys and lists, then "Auto" and the service's locations, with
// a search, a refresh from the service and latencies the page measures itself.
import { useEffect, useRef, useState } from "preact/hooks";
import { usePageAction } from "../../actions/useAction";
import type { ImportedView, Selection } from "../../bus/snapshot";
import { errorText } from "../../format/errorText";
import { Icon } from "../../ui/icons";
import { SearchField } from "../../ui/SearchField";
import { Spinner } from "../../ui/Spinner";
import type { LocationsViewProps } from "../viewProps";
import { locationLatency, orderLocations } from "./latencyModel";
import { AutoRow, LocationRow } from "./LocationRows";
import { autoMatches, importedMatches, locationMatches, makeMatcher } from "./locationSearch";
import { ImportedRow, ServerListGroup } from "./MyKeys";
import { useLatency } from "./useLatency";
import { useLocationsRefresh } from "./useLocationsRefresh";

export default function LocationsView({ snapshot, t, locale, commands, onRun, onDone, onImport }: LocationsViewProps) {
  const [search, setSearch] = useState("");
  const { refreshing, failed: refreshFailed, refresh } = useLocationsRefresh(snapshot, commands, onRun);
  const picking = usePageAction<void>("pickLocation");
  const open = useRef(true);
  useEffect(() => () => void (open.current = false), []);
  const latency = useLatency(snapshot.locations, snapshot.connection.status, commands);

  const matches = makeMatcher(search, locale);
  const searching = search.trim() !== "";
  const ownConfigs = snapshot.imported.filter((c) => c.listId === null && importedMatches(c, matches, locale));
  const locations = orderLocations(snapshot.locations, latency).filter((l) => locationMatches(l, matches, locale));
  const autoShown = autoMatches(matches, t);
  const anyImportedMatch = snapshot.imported.some((c) => importedMatches(c, matches, locale));
  const showMyKeys = ownConfigs.length > 0 || snapshot.serverLists.length > 0;

  // A pick reconnects while connected, which takes seconds: the answer leads back to the connection
  // only from this view, still open; the user may have gone elsewhere meanwhile.
  const pick = (selection: Selection) => () =>
    void picking.start(() => onRun(() => commands.select(selection))).then((outcome) => {
      if (outcome && open.current) onDone();
    });
  // A list's configurations have no delete of their own.
  const importedRow = (config: ImportedView, onDelete?: () => Promise<void>) => (
    <ImportedRow
      key={config.id}
      config={config}
      snapshot={snapshot}
      t={t}
      picking={picking.running}
      onPick={pick({ mode: "imported", id: config.id })}
      onDelete={onDelete}
    />
  );

  return (
    <div class="locations-view">
      <div class="search-row">
        <SearchField value={search} onValue={setSearch} placeholder={t("route.searchPlaceholder")} clearLabel={t("route.searchClear")} />
        <button
          type="button"
          class="icon-button"
          aria-label={t("route.refresh")}
          title={t("route.refresh")}
          disabled={refreshing}
          aria-busy={refreshing ? "true" : undefined}
          onClick={refresh}
        >
          {refreshing ? <Spinner /> : <Icon name="refresh" />}
        </button>
      </div>
      {/* A sync that failed (the refresh's own, or one in the background) leaves the list shown as it was
          saved: say so. The status region stays in place so that readers announce the text when it comes. */}
      <div class="refresh-status" role="status">
        {(refreshFailed || (snapshot.sync.error !== null && snapshot.locations.length > 0)) && (
          <p class="notice warning-text">{t("route.refreshFailed")}</p>
        )}
      </div>

      <div class="locations-scroll">
        {showMyKeys && (
          <section class="locations-section" aria-label={t("configImport.myConfigs")}>
            <h2 class="section-heading">{t("configImport.myConfigs")}</h2>
            <ul class="rows">
              {ownConfigs.map((config) => importedRow(config, () => onRun(() => commands.deleteImported(config.id))))}
              {snapshot.serverLists.map((list) => {
                const configs = snapshot.imported.filter((c) => c.listId === list.id);
                return (
                  <ServerListGroup
                    key={list.id}
                    list={list}
                    configCount={configs.length}
                    locale={locale}
                    t={t}
                    refreshing={refreshing}
                    onRefresh={refresh}
                    onDelete={() => onRun(() => commands.deleteServerList(list.id))}
                  >
                    {!list.zorv && (
                      <ul class="rows">
                        {configs.filter((c) => importedMatches(c, matches, locale)).map((config) => importedRow(config))}
                      </ul>
                    )}
                  </ServerListGroup>
                );
              })}
            </ul>
          </section>
        )}

        <section class="locations-section" aria-label={t("configImport.zorvLocations")}>
          <h2 class="section-heading">{t("configImport.zorvLocations")}</h2>
          <ul class="rows">
            {autoShown && <AutoRow selected={snapshot.selection.mode === "auto"} t={t} picking={picking.running} onPick={pick({ mode: "auto" })} />}
            {locations.map((location) => (
              <LocationRow
                key={location.id}
                location={location}
                latency={locationLatency(location, latency)}
                snapshot={snapshot}
                t={t}
                locale={locale}
                picking={picking.running}
                onPick={pick({ mode: "location", id: location.id })}
              />
            ))}
          </ul>
        </section>

        {searching && locations.length === 0 && !autoShown && !anyImportedMatch && <p class="muted empty-note">{t("route.searchEmpty")}</p>}
        {snapshot.locations.length === 0 && !searching && (
          <div class="card empty-card">
            <p>{snapshot.sync.error ? errorText(t, snapshot.sync.error) : t("linux.locations.empty")}</p>
            <button type="button" class="button secondary" onClick={onImport}>
              <Icon name="plus" />
              {t("configImport.title")}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
