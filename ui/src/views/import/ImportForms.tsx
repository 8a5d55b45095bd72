// The three forms of the import view: the entry form, a server list's link, and the preview to save.
import { useRef } from "preact/hooks";
import type { ImportPreview } from "../../bus/snapshot";
import type { Translate } from "../../i18n/translate";
import { Icon } from "../../ui/icons";
import { Spinner } from "../../ui/Spinner";
import { canSave, type SaveFields } from "./importRules";

const kConfigFileTypes = ".conf,.txt,.ovpn,text/plain";
const kMaxNameLength = 64;

interface EntryFormProps {
  t: Translate;
  text: string;
  onText: (text: string) => void;
  onPaste: () => void;
  onFile: (file: File) => void;
  onPicture: (picture: File) => void;
  /** A chosen picture is being searched for a code. */
  scanning: boolean;
  /** The clipboard's text, or the box's, is being checked: a second press would check it again. */
  pasting: boolean;
  checking: boolean;
  onCheck: () => void;
  onCancel: () => void;
}

/** A hidden file input behind a visible button; emptied after each choice so the same file can come again. */
function useFilePicker(onChosen: (file: File) => void) {
  const input = useRef<HTMLInputElement>(null);
  const onChange = (event: Event) => {
    const target = event.currentTarget as HTMLInputElement;
    const file = target.files?.[0];
    target.value = "";
    if (file) onChosen(file);
  };
  return { input, onChange, open: () => input.current?.click() };
}

export function EntryForm({ t, text, onText, onPaste, onFile, onPicture, scanning, pasting, checking, onCheck, onCancel }: EntryFormProps) {
  const file = useFilePicker(onFile);
  const picture = useFilePicker(onPicture);
  return (
    <div class="import-form">
      <p class="muted">{t("configImport.description")}</p>
      <div class="import-sources">
        <button type="button" class="button secondary" disabled={pasting} onClick={onPaste}>
          <Icon name="paste" />
          {t("configImport.paste")}
        </button>
        <button type="button" class="button secondary" onClick={file.open}>
          <Icon name="file" />
          {t("configImport.file")}
        </button>
        <button
          type="button"
          class="button secondary"
          title={t("qrScanner.imageMessage")}
          disabled={scanning}
          aria-busy={scanning ? "true" : undefined}
          onClick={picture.open}
        >
          {scanning ? <Spinner /> : <Icon name="qr" />}
          {t("configImport.scan")}
        </button>
        <input ref={file.input} type="file" class="hidden-input" accept={kConfigFileTypes} tabIndex={-1} aria-hidden="true" data-input="file" onChange={file.onChange} />
        <input ref={picture.input} type="file" class="hidden-input" accept="image/*" tabIndex={-1} aria-hidden="true" data-input="picture" onChange={picture.onChange} />
      </div>
      <textarea
        class="field import-text"
        rows={7}
        // Links read left to right even on a right-to-left page. WebKit reads an empty "auto" box as
        // left to right, so until there is text the placeholder keeps the page's direction.
        dir={text ? "auto" : undefined}
        spellcheck={false}
        autocomplete="off"
        autocapitalize="off"
        placeholder={t("configImport.placeholder")}
        aria-label={t("configImport.title")}
        value={text}
        onInput={(event) => onText((event.target as HTMLTextAreaElement).value)}
      />
      <p class="small-note">{t("configImport.supported")}</p>
      <div class="row-buttons">
        <button type="button" class="button ghost" onClick={onCancel}>
          {t("common.cancel")}
        </button>
        <button type="button" class="button primary" disabled={checking || text.trim() === ""} onClick={onCheck}>
          {t("configImport.check")}
        </button>
      </div>
    </div>
  );
}

export function ListLinkForm({ t, busy, onBack, onAdd }: { t: Translate; busy: boolean; onBack: () => void; onAdd: () => void }) {
  return (
    <div class="import-form">
      <dl class="facts">
        <dt>{t("configImport.protocol")}</dt>
        <dd>{t("linux.import.listTitle")}</dd>
      </dl>
      <p class="muted">{t("linux.import.listHint")}</p>
      {busy && <p class="muted" role="status">{t("configImport.list.loading")}</p>}
      <div class="row-buttons">
        <button type="button" class="button ghost" onClick={onBack}>
          {t("configImport.back")}
        </button>
        <button type="button" class="button primary" disabled={busy} aria-busy={busy ? "true" : undefined} onClick={onAdd}>
          {busy && <Spinner />}
          {t("linux.import.listAdd")}
        </button>
      </div>
    </div>
  );
}

interface PreviewFormProps {
  t: Translate;
  preview: ImportPreview;
  fields: SaveFields;
  onFields: (fields: SaveFields) => void;
  busy: boolean;
  onBack: () => void;
  onSave: () => void;
}

export function PreviewForm({ t, preview, fields, onFields, busy, onBack, onSave }: PreviewFormProps) {
  const field = (key: keyof SaveFields) => (event: Event) => onFields({ ...fields, [key]: (event.target as HTMLInputElement).value });
  return (
    <div class="import-form">
      <dl class="facts">
        <dt>{t("configImport.protocol")}</dt>
        <dd>{preview.protocolDisplayName}</dd>
        <dt>{t("configImport.server")}</dt>
        <dd>
          <bdi class="mono">{preview.endpointLabel}</bdi>
        </dd>
      </dl>
      <label class="stack field-label">
        <span>{t("configImport.name")}</span>
        <input type="text" class="field" maxLength={kMaxNameLength} autocomplete="off" dir={fields.name ? "auto" : undefined} value={fields.name} onInput={field("name")} />
      </label>
      {preview.requiresCredentials && (
        <fieldset class="stack credentials">
          <legend class="section-heading">{t("configImport.credentials")}</legend>
          <input type="text" class="field" autocomplete="off" placeholder={t("configImport.username")} aria-label={t("configImport.username")} value={fields.username} onInput={field("username")} />
          <input type="password" class="field" autocomplete="new-password" placeholder={t("configImport.password")} aria-label={t("configImport.password")} value={fields.password} onInput={field("password")} />
        </fieldset>
      )}
      {preview.insecureTls && <p class="warning-text">{t("configImport.warning.insecure")}</p>}
      {preview.ignoredParameters.length > 0 && <p class="warning-text">{t("configImport.warning.ignored", preview.ignoredParameters.join(", "))}</p>}
      <div class="row-buttons">
        <button type="button" class="button ghost" onClick={onBack}>
          {t("configImport.back")}
        </button>
        <button type="button" class="button primary" disabled={!canSave(preview, fields, busy)} onClick={onSave}>
          {t("configImport.save")}
        </button>
      </div>
    </div>
  );
}
