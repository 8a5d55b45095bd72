// The conversation with support: problem reports and ideas, and support's replies.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { usePageAction } from "../../actions/useAction";
import type { Commands, SupportKind } from "../../bus/commands";
import type { SupportConversation } from "../../bus/snapshot";
import type { Language } from "../../i18n/locale";
import type { Translate } from "../../i18n/translate";
import { Icon } from "../../ui/icons";
import { Modal } from "../../ui/Modal";
import { Spinner } from "../../ui/Spinner";
import { MessageBubble } from "./MessageBubble";
import { sendFailureText, sendSupportMessage, UnsentMessage, type SentMessage } from "./supportSend";
import { countSupportChars, fitSupportText, supportCharsLeft } from "./supportText";

const kCounterId = "support-chars-left";

const kKinds: readonly { kind: SupportKind; labelKey: string; placeholderKey: string }[] = [
  { kind: "PROBLEM", labelKey: "supportInbox.kind.problem", placeholderKey: "supportInbox.placeholder.problem" },
  { kind: "IDEA", labelKey: "supportInbox.kind.idea", placeholderKey: "supportInbox.placeholder.idea" },
];

interface SupportDialogProps {
  t: Translate;
  locale: Language;
  commands: Commands;
  initialKind: SupportKind;
  /** Whether a message was sent while the dialog was open. */
  onClose: (sent: boolean) => void;
}

export function SupportDialog({ t, locale, commands, initialKind, onClose }: SupportDialogProps) {
  const [conversation, setConversation] = useState<SupportConversation | null>(null);
  // Page-wide, so that a dialog opened again during a send cannot send twice and still learns its end.
  const sending = usePageAction<SentMessage>("supportSend");
  const outcome = sending.outcome;
  // A message refused while the dialog was closed is in the box from the first frame on.
  const unsent = outcome && !outcome.ok && outcome.failure instanceof UnsentMessage ? outcome.failure : null;
  const [kind, setKind] = useState<SupportKind>(unsent?.kind ?? initialKind);
  const [text, setText] = useState(unsent?.text ?? "");
  const error = outcome && !outcome.ok ? sendFailureText(t, outcome.failure) : null;
  // A message that had been sent before this dialog opened belongs to an earlier conversation, whose
  // note the view showed already: only one sent while this dialog is open counts as sent in this one.
  const [endedBefore] = useState(() => (outcome?.ok ? outcome : null));
  const [sent, setSent] = useState(false);
  const messageArea = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    const show = (answer: SupportConversation) => live && setConversation(answer);
    // Each step keeps what the dialog has when it fails; marking read follows the fetch either way.
    (async () => {
      await commands.supportMessages().then(show, () => {});
      if (live) await commands.supportMarkRead().then(show, () => {});
    })();
    return () => void (live = false);
  }, [commands]);

  const messageCount = conversation?.messages.length ?? 0;
  useLayoutEffect(() => {
    // Only the message area scrolls; the dialog around it stays where it is.
    const area = messageArea.current;
    if (area) area.scrollTop = area.scrollHeight;
  }, [messageCount]);

  // The answer may come to this dialog or to one opened after this one was closed. Only what was sent
  // leaves the box; a refused message comes back to an empty one.
  useEffect(() => {
    if (!outcome || outcome === endedBefore) return;
    if (outcome.ok) {
      const { text: sentText, conversation: answered } = outcome.value;
      setConversation(answered);
      setText((now) => (now === sentText ? "" : now));
      setSent(true);
    } else if (outcome.failure instanceof UnsentMessage && text === "") {
      setKind(outcome.failure.kind);
      setText(outcome.failure.text);
    }
  }, [outcome]);

  const send = () => {
    if (countSupportChars(text) === 0) return;
    void sending.start(() => sendSupportMessage(commands, kind, text));
  };

  // The view shows what comes after the close; what this dialog showed is done with.
  const close = () => {
    sending.clear();
    onClose(sent);
  };

  const type = (box: HTMLTextAreaElement) => {
    const fitted = fitSupportText(text, box.value);
    if (fitted.text !== box.value) {
      // The state may not change (a refused key), so the box is set here rather than by a render.
      box.value = fitted.text;
      box.setSelectionRange(fitted.caret, fitted.caret);
    }
    setText(fitted.text);
  };

  const current = kKinds.find((k) => k.kind === kind) ?? kKinds[0];
  const placeholder = t(current.placeholderKey);
  return (
    <Modal title={t("supportInbox.title")} wide close={{ label: t("common.close"), onClose: close }}>
      <div class="messages" ref={messageArea} role="log" tabIndex={0} aria-label={t("supportInbox.title")}>
        {conversation === null ? (
          <Spinner />
        ) : conversation.messages.length === 0 ? (
          <p class="muted messages-empty">{t("supportInbox.empty")}</p>
        ) : (
          <ol class="message-list">
            {conversation.messages.map((message) => (
              <MessageBubble key={message.id} message={message} t={t} locale={locale} commands={commands} />
            ))}
          </ol>
        )}
        {conversation?.loadFailed && <p class="error-text" role="status">{t("supportInbox.loadFailed")}</p>}
      </div>
      <div class="segmented" role="radiogroup" data-kind={kind}>
        {kKinds.map((k) => (
          <button
            type="button"
            key={k.kind}
            role="radio"
            aria-checked={k.kind === kind}
            class={k.kind === kind ? "segment active" : "segment"}
            onClick={() => setKind(k.kind)}
          >
            {t(k.labelKey)}
          </button>
        ))}
      </div>
      <textarea
        class="field"
        rows={3}
        placeholder={placeholder}
        aria-label={placeholder}
        aria-describedby={kCounterId}
        dir={text ? "auto" : undefined}
        value={text}
        onInput={(e) => type(e.currentTarget)}
      />
      <p class="support-count" id={kCounterId}>
        {t("linux.supportInbox.charsLeft", supportCharsLeft(text))}
      </p>
      <p class="support-note">{`${t("supportInbox.attachDiagnosticsHint")} ${t("supportInbox.retention")}`}</p>
      {error && (
        <p class="error-text" role="alert">
          {error}
        </p>
      )}
      <button
        type="button"
        class="button primary send-button"
        disabled={sending.running || countSupportChars(text) === 0}
        aria-busy={sending.running ? "true" : undefined}
        onClick={send}
      >
        {sending.running ? <Spinner /> : <Icon name="send" />}
        {t("support.send")}
      </button>
    </Modal>
  );
}
