// Help: a short guide, the conversation with support, Telegram proxies, the facts support asks for
// and the invitation.
import { useEffect, useState } from "preact/hooks";
import { usePageAction } from "../../actions/useAction";
import type { SupportKind } from "../../bus/commands";
import { copyInvitation } from "../../invite/invitation";
import { InviteButton } from "../../invite/InviteButton";
import { copyText } from "../../ui/clipboard";
import { Icon } from "../../ui/icons";
import { useCopiedMark } from "../../ui/useCopiedMark";
import type { HelpViewProps } from "../viewProps";
import { ProxyCard } from "./ProxyCard";
import { SupportDialog } from "./SupportDialog";
import { sendFailureText, type SentMessage } from "./supportSend";

/** A proxy's web link, or one of the two facts. */
type CopiedMark = string | { fact: "device" | "invite" };
const kDeviceMark = { fact: "device" } as const;
const kInviteMark = { fact: "invite" } as const;

export default function HelpView({ snapshot, t, locale, commands, onRefresh, pendingRequest, onRequestTaken }: HelpViewProps) {
  const [conversation, setConversation] = useState<SupportKind | null>(null);
  const [deviceId, setDeviceId] = useState<string | null>(null);
  const [sent, setSent] = useState(false);
  const [copied, setCopied] = useCopiedMark<CopiedMark>();
  // A message whose dialog was closed while it was sent ends here: sent, or refused until the dialog
  // opens again with its text.
  const sending = usePageAction<SentMessage>("supportSend");
  const ended = conversation === null ? sending.outcome : null;

  useEffect(() => {
    let live = true;
    commands.deviceId().then(
      (id) => live && setDeviceId(id),
      () => {},
    );
    // The fetch may bring replies; the next snapshot then carries the new unread count.
    commands.supportMessages().then(
      () => live && onRefresh(),
      () => {},
    );
    return () => void (live = false);
  }, [commands]);

  useEffect(() => {
    if (!pendingRequest) return;
    setConversation(pendingRequest);
    onRequestTaken();
  }, [pendingRequest]);

  const closeConversation = (sentNow: boolean) => {
    setConversation(null);
    setSent(sentNow);
    onRefresh();
  };

  const copyDevice = async () => {
    if (deviceId !== null && (await copyText(deviceId))) setCopied(kDeviceMark);
  };
  const copyInvite = async () => {
    if (await copyInvitation(t)) setCopied(kInviteMark);
  };

  const unread = snapshot.supportUnread;
  const deviceLabel = t("diagnostics.deviceId");
  const deviceCopied = copied === kDeviceMark;
  return (
    <div class="help-view">
      <section class="help-faq">
        <h2 class="section-heading">{t("help.faqTitle")}</h2>
        <p class="muted">{t("linux.help.faq")}</p>
      </section>

      {(sent || ended?.ok) && (
        <p class="ok-text sent-note" role="status">
          <Icon name="check" />
          {t("supportInbox.sent")}
        </p>
      )}
      {ended && !ended.ok && (
        <p class="error-text" role="alert">
          {sendFailureText(t, ended.failure)}
        </p>
      )}

      <div class="stack">
        <button type="button" class="row-button" onClick={() => setConversation("PROBLEM")}>
          <Icon name="bubble" class="row-icon" />
          <span class="row-title">{t(unread > 0 ? "supportInbox.title" : "support.reportProblem")}</span>
          {unread > 0 && <span class="badge">{unread}</span>}
          <Icon name="chevron" class="row-chevron" />
        </button>
        <button type="button" class="row-button" onClick={() => setConversation("IDEA")}>
          <Icon name="bulb" class="row-icon" />
          <span class="row-title">{t("support.suggestImprovement")}</span>
          <Icon name="chevron" class="row-chevron" />
        </button>
      </div>

      <ProxyCard t={t} commands={commands} copied={typeof copied === "string" ? copied : null} onCopied={setCopied} />

      <dl class="card help-facts">
        <div class="help-fact">
          <dt>Zorv VPN</dt>
          <dd class="mono">{snapshot.appVersion}</dd>
        </div>
        <div class="help-fact">
          <dt id="device-id-label">{deviceLabel}</dt>
          <dd>
            <button
              type="button"
              class="button ghost small device-copy"
              disabled={deviceId === null}
              aria-describedby="device-id-label"
              data-copied={deviceCopied || undefined}
              onClick={copyDevice}
            >
              {deviceCopied ? (
                <span>{t("common.copiedValue", deviceLabel)}</span>
              ) : (
                <span class="mono device-id">{deviceId ?? `${snapshot.deviceShort}…`}</span>
              )}
              <Icon name={deviceCopied ? "check" : "copy"} class={deviceCopied ? "copied-mark" : undefined} />
            </button>
          </dd>
        </div>
      </dl>

      <section class="help-more">
        <h2 class="section-heading">{t("help.more")}</h2>
        <InviteButton t={t} copied={copied === kInviteMark} onCopy={copyInvite} class="row-button" icon="person" />
      </section>

      {conversation && <SupportDialog t={t} locale={locale} commands={commands} initialKind={conversation} onClose={closeConversation} />}
    </div>
  );
}
