// The import view: turns pasted text, a file, a QR picture or a handed-over link into a stored
// configuration (checked first, then saved and selected) or a whole server list.
import { useEffect, useRef, useState } from "preact/hooks";
import type { Outcome } from "../../actions/actionBoard";
import { useOwnAction } from "../../actions/useAction";
import type { ImportSource } from "../../bus/commands";
import type { ImportPreview, ImportRequest, StateSnapshot } from "../../bus/snapshot";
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
  /** The handed-over request the text came from: once stored, the shell need not offer it again. */
  request: ImportRequest | null;
}

/** Kept as a way to word the error, so it follows a change of language. */
type ErrorWording = (t: Translate) => string;
const byKey = (key: string): ErrorWording => (t) => t(key);

/** What an input brings to check, or the key of the error it met on the way. */
type Brought = CheckedText | { failureKey: string };

/** Where an input came from: a press of Paste or Check, a file, a picture, or a link the shell handed over. */
type InputWay = "paste" | "check" | "file" | "picture" | "request";

/** How an input ended; null when it was dropped midway. */
type InputEnd = { preview: ImportPreview; sent: CheckedText } | { list: string; sent: CheckedText } | { failure: ErrorWording; sent: CheckedText | null } | null;

const kNoFields: SaveFields = { name: "", username: "", password: "" };

export default function ImportView({ t, commands, pendingRequest, onDone, onRequestStored }: ImportViewProps) {
  const [text, setText] = useState("");
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [listLink, setListLink] = useState<string | null>(null);
  const [fields, setFields] = useState(kNoFields);
  const [error, setError] = useState<ErrorWording | null>(null);
  const [searching, setSearching] = useState(false);
  // What the preview or the list link was checked from: what a save sends.
  const checked = useRef<CheckedText | null>(null);
  // Each input (a check, Paste, a file, a picture, a handed-over link) replaces the one before it, and
  // Back or any change of the box's own text drops it: what a dropped input brings lands nowhere.
  const input = useOwnAction<InputEnd>();
  // A save answers for the screen only while its preview or list link still shows.
  const save = useOwnAction<StateSnapshot>();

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

  const takeInput = async (way: InputWay, bring: () => Promise<Brought>) => {
    // The screen moves on from a save in flight; the save itself goes on in the back end.
    save.abandon();
    checked.current = null;
    setPreview(null);
    setListLink(null);
    setError(null);
    setSearching(way === "picture");
    const outcome = await input.start(
      async (ticket) => {
        const brought = await bring();
        if (!ticket.isCurrent()) return null;
        setSearching(false);
        return "failureKey" in brought ? { failure: byKey(brought.failureKey), sent: null } : checkText(brought);
      },
      "replace",
      way,
    );
    if (outcome) show(outcome);
  };

  useEffect(() => {
    if (!pendingRequest) return;
    const request = pendingRequest;
    void takeInput("request", async () => ({ text: request.text, fileName: request.fileName, source: request.fileName ? "FILE" : "URI", request }));
  }, [pendingRequest]);

  // Paste and Check wait for their own input's answer: a second press would only send the same check again.
  const isPressed = (way: InputWay) => input.running && input.detail === way;

  const paste = () => {
    if (isPressed("paste")) return;
    void takeInput("paste", async () => {
      try {
        return { text: await commands.clipboardText(), fileName: null, source: "CLIPBOARD", request: null };
      } catch {
        return { failureKey: "configImport.error.unreadableFile" };
      }
    });
  };

  const chooseFile = (file: File) =>
    takeInput("file", async () => {
      try {
        return { text: await file.text(), fileName: file.name, source: "FILE", request: null };
      } catch {
        return { failureKey: "configImport.error.unreadableFile" };
      }
    });

  const choosePicture = (picture: File) =>
    takeInput("picture", async () => {
      let result: QrResult;
      try {
        result = await readQrCode(picture);
      } catch {
        // The page's own decoding failed, e.g. a canvas too large for the memory at hand.
        result = { failure: "unreadable" };
      }
      if ("text" in result) return { text: result.text, fileName: null, source: "QR", request: null };
      return { failureKey: result.failure === "noCode" ? "qrScanner.photoNoCode" : "qrScanner.photoUnreadable" };
    });

  const checkBox = () => {
    if (isPressed("check")) return;
    void takeInput("check", async () => ({ text, fileName: null, source: "MANUAL", request: null }));
  };

  // Typing, a paste or a drop into the box is the user's newest input.
  const editText = (next: string) => {
    input.abandon();
    setText(next);
  };

  const back = () => {
    input.abandon();
    save.abandon();
    checked.current = null;
    setPreview(null);
    setListLink(null);
    setError(null);
  };

  /** The command that stores what the screen shows: the list link, or the preview with its fields. */
  const storing = (): (() => Promise<StateSnapshot>) | null => {
    if (listLink !== null) {
      const link = listLink;
      return () => commands.addServerList(link);
    }
    const sent = checked.current;
    if (!preview || !sent) return null;
    const credentials = preview.requiresCredentials;
    const args = {
      text: sent.text,
      fileName: sent.fileName,
      name: fields.name,
      source: sent.source,
      username: credentials ? fields.username : null,
      password: credentials ? fields.password : null,
    };
    return () => commands.saveImport(args);
  };

  const store = async () => {
    const send = storing();
    if (!send) return;
    const request = checked.current?.request ?? null;
    const outcome = await save.start(async () => {
      setError(null);
      const snapshot = await send();
      // Stored, a handed-over request is done with, also when the screen has moved on meanwhile.
      if (request) onRequestStored(request);
      return snapshot;
    });
    if (!outcome) return;
    if (outcome.ok) {
      checked.current = null;
      onDone(outcome.value);
    } else {
      setError(() => (tr: Translate) => errorText(tr, outcome.failure));
    }
  };

  let form;
  if (listLink !== null) form = <ListLinkForm t={t} busy={save.running} onBack={back} onAdd={store} />;
  else if (preview) form = <PreviewForm t={t} preview={preview} fields={fields} onFields={setFields} busy={save.running} onBack={back} onSave={store} />;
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
        pasting={isPressed("paste")}
        checking={isPressed("check")}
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
