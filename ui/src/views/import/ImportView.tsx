// The import view: turns pasted text, a file, a QR picture or a handed-over link into a stored
// configuration (checked first, then saved and selected) or a whole server list.
import { useEffect, useRef, useState } from "preact/hooks";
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

const kNoFields: SaveFields = { name: "", username: "", password: "" };

export default function ImportView({ t, commands, pendingRequest, onDone }: ImportViewProps) {
  const [text, setText] = useState("");
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [listLink, setListLink] = useState<string | null>(null);
  const [fields, setFields] = useState(kNoFields);
  const [error, setError] = useState<ErrorWording | null>(null);
  const [busy, setBusy] = useState(false);
  const [scanning, setScanning] = useState(false);
  const checked = useRef<CheckedText | null>(null);
  // Every input (a check, Paste, a file, a picture, Back) takes the next number. What an input waits
  // for (a check's answer, the clipboard, a file, a picture's search) is dropped once a newer one came.
  const inputNumber = useRef(0);
  const newInput = () => {
    setScanning(false);
    return ++inputNumber.current;
  };
  const isNewest = (number: number) => number === inputNumber.current;

  const check = async (input: string, fileName: string | null, source: ImportSource) => {
    const number = newInput();
    setError(null);
    setPreview(null);
    setListLink(null);
    if (isListLink(input)) {
      setListLink(input.trim());
      checked.current = null;
      setText("");
      return;
    }
    try {
      const answer = await commands.parseImport(input, fileName);
      if (!isNewest(number)) return;
      checked.current = { text: input, fileName, source };
      setPreview(answer);
      setFields({ name: answer.suggestedName, username: "", password: "" });
      setText("");
    } catch (failure) {
      if (!isNewest(number)) return;
      setError(() => (tr: Translate) => importErrorText(tr, failure));
      setText((current) => textBoxAfterFailure(source, input, current));
    }
  };

  useEffect(() => {
    if (pendingRequest) void check(pendingRequest.text, pendingRequest.fileName, pendingRequest.fileName ? "FILE" : "URI");
  }, [pendingRequest]);

  const paste = async () => {
    const number = newInput();
    let pasted: string;
    try {
      pasted = await commands.clipboardText();
    } catch {
      if (isNewest(number)) setError(() => byKey("configImport.error.unreadableFile"));
      return;
    }
    if (isNewest(number)) await check(pasted, null, "CLIPBOARD");
  };

  const chooseFile = async (file: File) => {
    const number = newInput();
    let content: string;
    try {
      content = await file.text();
    } catch {
      if (isNewest(number)) setError(() => byKey("configImport.error.unreadableFile"));
      return;
    }
    if (isNewest(number)) await check(content, file.name, "FILE");
  };

  const choosePicture = async (picture: File) => {
    const number = newInput();
    setScanning(true);
    let result: QrResult;
    try {
      result = await readQrCode(picture);
    } finally {
      // A later input has already ended this search's spinner, and may have started its own.
      if (isNewest(number)) setScanning(false);
    }
    if (!isNewest(number)) return;
    if ("text" in result) return check(result.text, null, "QR");
    setError(() => byKey(result.failure === "noCode" ? "qrScanner.photoNoCode" : "qrScanner.photoUnreadable"));
  };

  const back = () => {
    newInput();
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
        onText={setText}
        onPaste={paste}
        onFile={chooseFile}
        onPicture={choosePicture}
        scanning={scanning}
        onCheck={() => check(text, null, "MANUAL")}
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
