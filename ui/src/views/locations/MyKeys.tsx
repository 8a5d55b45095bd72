// "My keys": the user's own configurations and the server lists with their configurations.
import type { ComponentChildren } from "preact";
import { usePageAction } from "../../actions/useAction";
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
  onDelete?: () => Promise<void>;
}

interface DeleteButtonProps {
  actionKey: `deleteImported:${string}` | `deleteServerList:${string}`;
  label: string;
  extraClass?: string;
  onDelete: () => Promise<void>;
}

/**
 * Deleting the connected key or list disconnects first, which takes a while: the row stays meanwhile,
 * so its delete runs once, also when the view is left and opened again.
 */
function DeleteButton({ actionKey, label, extraClass, onDelete }: DeleteButtonProps) {
  const action = usePageAction<void>(actionKey);
  return (
    <button
      type="button"
      class={["icon-button small ghost", extraClass].filter(Boolean).join(" ")}
      aria-label={label}
      title={label}
      disabled={action.running}
      onClick={() => void action.start(onDelete)}
    >
      <Icon name="trash" />
    </button>
  );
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
      actions={onDelete && <DeleteButton actionKey={`deleteImported:${config.id}`} label={t("configImport.delete")} extraClass="row-action" onDelete={onDelete} />}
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
  onDelete: () => Promise<void>;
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
        <DeleteButton actionKey={`deleteServerList:${list.id}`} label={t("configImport.list.delete")} onDelete={onDelete} />
      </div>
      {children}
    </li>
  );
}
