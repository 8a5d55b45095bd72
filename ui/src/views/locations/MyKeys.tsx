// "My keys": the user's own configurations and the server lists with their configurations.
import type { ComponentChildren } from "preact";
import type { ImportedView, ServerListView, StateSnapshot } from "../../bus/snapshot";
import { importedFlag, splitFlagPrefix } from "../../format/flags";
import { protocolLabel } from "../../format/protocol";
import { withoutDirectionControls } from "../../format/names";
import type { Translate } from "../../i18n/translate";
import { Icon } from "../../ui/icons";
import { RowText } from "../../ui/RowText";
import { TierBadge } from "../../ui/TierBadge";
import { listStatus } from "./listStatus";
import { PickRow } from "./PickRow";

interface ImportedRowProps {
  config: ImportedView;
  snapshot: StateSnapshot;
  t: Translate;
  /** A pick is waiting for its answer: no row starts another. */
  picking: boolean;
  onPick: () => void;
  onDelete?: () => void;
}

export function ImportedRow({ config, snapshot, t, picking, onPick, onDelete }: ImportedRowProps) {
  const { selection } = snapshot;
  const protocol = protocolLabel(config.protocol);
  return (
    <PickRow
      id={config.id}
      icon={importedFlag(config)}
      title={
        <>
          <bdi class="row-name">{withoutDirectionControls(splitFlagPrefix(config.name).rest)}</bdi>
          <TierBadge tier={config.tier} />
        </>
      }
      meta={
        <>
          {protocol}
          {config.endpoint && (
            <>
              {" · "}
              <bdi class="mono">{config.endpoint}</bdi>
            </>
          )}
        </>
      }
      selected={selection.mode === "imported" && selection.id === config.id}
      disabled={picking || snapshot.connection.status === "connecting"}
      onPick={onPick}
      actions={
        onDelete && (
          <button type="button" class="icon-button small ghost row-action" aria-label={t("configImport.delete")} title={t("configImport.delete")} onClick={onDelete}>
            <Icon name="trash" />
          </button>
        )
      }
    />
  );
}

interface ListGroupProps {
  list: ServerListView;
  configCount: number;
  locale: string;
  t: Translate;
  refreshing: boolean;
  onRefresh: () => void;
  onDelete: () => void;
  children: ComponentChildren;
}

export function ServerListGroup({ list, configCount, locale, t, refreshing, onRefresh, onDelete, children }: ListGroupProps) {
  const status = listStatus(list, configCount, Date.now(), t, locale);
  const title = list.title || t("linux.import.listTitle");
  return (
    <li class="list-group" data-id={list.id}>
      <div class="list-group-head">
        <span class="row-icon" aria-hidden="true">
          <Icon name="list" />
        </span>
        <div class="row-text">
          <RowText class="row-name">
            <bdi>{withoutDirectionControls(title)}</bdi>
          </RowText>
          <RowText class={status.isError ? "row-meta error-text" : "row-meta"}>{status.text}</RowText>
        </div>
        <button type="button" class="icon-button small ghost" aria-label={t("configImport.list.refresh")} title={t("configImport.list.refresh")} disabled={refreshing} onClick={onRefresh}>
          <Icon name="refresh" />
        </button>
        <button type="button" class="icon-button small ghost" aria-label={t("configImport.list.delete")} title={t("configImport.list.delete")} onClick={onDelete}>
          <Icon name="trash" />
        </button>
      </div>
      {children}
    </li>
  );
}
