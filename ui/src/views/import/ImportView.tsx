// The import view: turns pasted text, a file, a QR picture or a handed-over link into a stored
// configuration (checked first, then saved and selected) or a whole server list.
import { useEffect, useRef, useState } from "preact/hooks";
import type { Outcome } from "../../actions/actionBoard";
import { useOwnAction } from "../../actions/useAction";
import type { ImportSource } from "../../bus/commands";
import type { ImportPreview } from "../../bus/snapshot";
import { errorText } from "../../format/errorText";
import type { Translate } from "../../i18n/translate";
import type { ImportViewProps } from "../viewProps";
import { EntryForm, ListLinkForm, PreviewForm } from "./ImportForms";
import { importErrorText, isListLink, textBoxAfterFailure, type SaveFields } from "./importRules";
import { readQrCode, type QrResult } from "./qrImage";

interface CheckedText {
  text: string;
  fileName: string | null;
  source: ImportSource;
}

/** Kept as a way to word the error, so it follows a change of language. */
type ErrorWording = (t: Translate) => string;
const byKey = (key: string): ErrorWording => (t) => t(key);

/** What an input brings to check, or the key of the error it met on the way. */
type Brought = CheckedText | { failureKey: string };

/** How an input ended; null when it was dropped midway. */
type InputEnd = { preview: ImportPreview; sent: CheckedText } | { list: string; sent: CheckedText } | { failure: ErrorWording; sent: CheckedText | null } | null;

const kNoFields: SaveFields = { name: "", username: "", password: "" };

export default function ImportView({ t, commands, pendingRequest, onDone }: ImportViewProps) {
  const [text, setText] = useState("");
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [listLink, setListLink] = useState<string | null>(null);
  const [fields, setFields] = useState(kNoFields);
  const [error, setError] = useState<ErrorWording | null>(null);
  const [busy, setBusy] = useState(false);
  const [searching, setSearching] = useState(false);
  // What the preview or the list link was checked from: what a save sends.
  const checked = useRef<CheckedText | null>(null);
  // Each input (a check, Paste, a file, a picture, a handed-over link) replaces the one before it, and
  // Back or any change of the box's own text drops it: what a dropped input brings lands nowhere.
  const input = useOwnAction<InputEnd>();

  const checkText = async (sent: CheckedText): Promise<InputEnd> => {
    if (isListLink(sent.text)) return { list: sent.text.trim(), sent };
    try {
      return { preview: await commands.parseImport(sent.text, sent.fileName), sent };
    } catch (failure) {
      return { failure: (tr: Translate) => importErrorText(tr, failure), sent };
    }
  };

  const show = (outcome: Outcome<InputEnd>) => {
    if (!outcome.ok) return setError(() => (tr: Translate) => errorText(tr, outcome.failure));
    const end = outcome.value;
    if (end === null) return;
    if ("failure" in end) {
      setError(() => end.failure);
      const sent = end.sent;
      if (sent) setText((current) => textBoxAfterFailure(sent.source, sent.text, current));
      return;
    }
    checked.current = end.sent;
    if ("list" in end) {
      setListLink(end.list);
    } else {
      setPreview(end.preview);
      setFields({ name: end.preview.suggestedName, username: "", password: "" });
    }
    setText("");
  };

  const takeInput = async (isPicture: boolean, bring: () => Promise<Brought>) => {
    checked.current = null;
    setPreview(null);
    setListLink(null);
    setError(null);
    setSearching(isPicture);
    const outcome = await input.start(async (ticket) => {
      const brought = await bring();
      if (!ticket.isCurrent()) return null;
      setSearching(false);
      return "failureKey" in brought ? { failure: byKey(brought.failureKey), sent: null } : checkText(brought);
    }, "replace");
    if (outcome) show(outcome);
  };

  useEffect(() => {
    if (!pendingRequest) return;
    const request = pendingRequest;
    void takeInput(false, async () => ({ text: request.text, fileName: request.fileName, source: request.fileName ? "FILE" : "URI" }));
  }, [pendingRequest]);

  const paste = () =>
    takeInput(false, async () => {
      try {
        return { text: await commands.clipboardText(), fileName: null, source: "CLIPBOARD" };
      } catch {
        return { failureKey: "configImport.error.unreadableFile" };
      }
    });

  const chooseFile = (file: File) =>
    takeInput(false, async () => {
      try {
        return { text: await file.text(), fileName: file.name, source: "FILE" };
      } catch {
        return { failureKey: "configImport.error.unreadableFile" };
      }
    });

  const choosePicture = (picture: File) =>
    takeInput(true, async () => {
      const result: QrResult = await readQrCode(picture);
      if ("text" in result) return { text: result.text, fileName: null, source: "QR" };
      return { failureKey: result.failure === "noCode" ? "qrScanner.photoNoCode" : "qrScanner.photoUnreadable" };
    });

  const checkBox = () => takeInput(false, async () => ({ text, fileName: null, source: "MANUAL" }));

  // Typing, a paste or a drop into the box is the user's newest input.
  const editText = (next: string) => {
    input.abandon();
    setText(next);
  };

  const back = () => {
    input.abandon();
    checked.current = null;
    setPreview(null);
    setListLink(null);
    setError(null);
  };

  const save = async () => {
    setBusy(true);
    setError(null);
    try {
      if (listLink !== null) {
        onDone(await commands.addServerList(listLink));
      } else if (preview && checked.current) {
        const source = checked.current;
        const credentials = preview.requiresCredentials;
        const snapshot = await commands.saveImport({
          text: source.text,
          fileName: source.fileName,
          name: fields.name,
          source: source.source,
          username: credentials ? fields.username : null,
          password: credentials ? fields.password : null,
        });
        checked.current = null;
        onDone(snapshot);
      }
    } catch (failure) {
      setError(() => (tr: Translate) => errorText(tr, failure));
    } finally {
      setBusy(false);
    }
  };

  let form;
  if (listLink !== null) form = <ListLinkForm t={t} busy={busy} onBack={back} onAdd={save} />;
  else if (preview) form = <PreviewForm t={t} preview={preview} fields={fields} onFields={setFields} busy={busy} onBack={back} onSave={save} />;
  else {
    form = (
      <EntryForm
        t={t}
        text={text}
        onText={editText}
        onPaste={paste}
        onFile={chooseFile}
        onPicture={choosePicture}
        scanning={searching && input.running}
        onCheck={checkBox}
        onCancel={() => onDone(null)}
      />
    );
  }
  return (
    <div class="import-view" data-form={listLink !== null ? "list" : preview ? "preview" : "entry"}>
      {form}
      {error && (
        <p class="error-text" role="alert">
          {error(t)}
        </p>
      )}
    </div>
  );
}
