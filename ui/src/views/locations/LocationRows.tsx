// The "Auto" row and the service's locations.
import type { LocationView, StateSnapshot } from "../../bus/snapshot";
import { flagOf, kGlobe } from "../../format/flags";
import { connectionName, locationName } from "../../format/names";
import type { Translate } from "../../i18n/translate";
import { Icon } from "../../ui/icons";
import { TierBadge } from "../../ui/TierBadge";
import { latencyText, type LocationLatency } from "./latencyModel";
import { PickRow } from "./PickRow";

export function AutoRow({ selected, t, picking, onPick }: { selected: boolean; t: Translate; picking: boolean; onPick: () => void }) {
  return (
    <PickRow
      id="auto"
      icon={<Icon name="wand" />}
      title={t("route.auto")}
      meta={t("route.autoZorv.subtitle")}
      selected={selected}
      disabled={picking}
      onPick={onPick}
    />
  );
}

/** The second line of a location: what it is connected to, why it is off, or its address and latency. */
export function locationMeta(location: LocationView, latency: LocationLatency, snapshot: StateSnapshot, t: Translate, locale: string): string {
  const { connection } = snapshot;
  if (connection.locationId === location.id) {
    return t("route.autoZorv.current", connection.name ? connectionName(connection.name) : locationName(location, locale));
  }
  if (location.disabledByServer) return t("linux.location.disabled");
  if (!location.available) return t("linux.location.unavailable");
  const address = location.servers === 1 ? location.address ?? "" : "";
  return [address, latencyText(latency, t)].filter((part) => part !== "").join(" · ");
}

interface LocationRowProps {
  location: LocationView;
  latency: LocationLatency;
  snapshot: StateSnapshot;
  t: Translate;
  locale: string;
  /** A pick is waiting for its answer: no row starts another. */
  picking: boolean;
  onPick: () => void;
}

export function LocationRow({ location, latency, snapshot, t, locale, picking, onPick }: LocationRowProps) {
  const { selection } = snapshot;
  const selected = snapshot.selectionGroup === location.id || (selection.mode === "location" && selection.id === location.id);
  return (
    <PickRow
      id={location.id}
      icon={location.optimal ? kGlobe : flagOf(location.countryCode)}
      title={
        <>
          <bdi class="row-name">{locationName(location, locale)}</bdi>
          <TierBadge tier={location.tier} />
        </>
      }
      meta={<bdi>{locationMeta(location, latency, snapshot, t, locale)}</bdi>}
      selected={selected}
      off={!location.available}
      disabled={picking || snapshot.connection.status === "connecting"}
      onPick={onPick}
    />
  );
}
