// MTProto proxies for Telegram, fetched each time the list opens (the back end keeps its own cache).
import { useState } from "preact/hooks";
import { useOwnAction } from "../../actions/useAction";
import type { Commands } from "../../bus/commands";
import type { TelegramProxy } from "../../bus/snapshot";
import type { Translate } from "../../i18n/translate";
import { copyText } from "../../ui/clipboard";
import { Icon } from "../../ui/icons";
import { Spinner } from "../../ui/Spinner";
import { openFirst } from "../../renewal/openFirst";

interface ProxyCardProps {
  t: Translate;
  commands: Commands;
  copied: string | null;
  onCopied: (webUrl: string) => void;
}

export function ProxyCard({ t, commands, copied, onCopied }: ProxyCardProps) {
  const [open, setOpen] = useState(false);
  const [proxies, setProxies] = useState<TelegramProxy[] | null>(null);
  // Each opening's fetch replaces an older one still on its way, whose answer then changes nothing.
  const fetching = useOwnAction<TelegramProxy[]>();
  const loading = fetching.running;

  const toggle = async () => {
    if (open) return setOpen(false);
    setOpen(true);
    const outcome = await fetching.start(() => commands.telegramProxies(), "replace");
    if (!outcome) return;
    if (outcome.ok) setProxies(outcome.value);
    else setProxies((previous) => previous ?? []);
  };

  const copy = async (proxy: TelegramProxy) => {
    await copyText(proxy.webUrl);
    onCopied(proxy.webUrl);
  };

  return (
    <section class="card proxy-card">
      <button
        type="button"
        class="proxy-header"
        aria-expanded={open}
        aria-controls={open ? "proxy-list" : undefined}
        aria-busy={loading ? "true" : undefined}
        onClick={toggle}
      >
        <Icon name="paperplane" />
        <span class="proxy-title">{t("telegramProxy.title")}</span>
        {loading && <Spinner />}
        <Icon name="chevron" class={open ? "proxy-chevron open" : "proxy-chevron"} />
      </button>
      {open && proxies !== null && (
        <div id="proxy-list">
          {proxies.length === 0 ? (
            !loading && <p class="muted proxy-empty">{t("telegramProxy.empty")}</p>
          ) : (
            <ul class="proxy-list">
              {proxies.map((proxy, i) => (
                <ProxyRow key={proxy.webUrl} proxy={proxy} nameId={`proxy-name-${i}`} t={t} commands={commands} copied={copied === proxy.webUrl} onCopy={() => copy(proxy)} />
              ))}
            </ul>
          )}
        </div>
      )}
    </section>
  );
}

interface ProxyRowProps {
  proxy: TelegramProxy;
  nameId: string;
  t: Translate;
  commands: Commands;
  copied: boolean;
  onCopy: () => void;
}

function ProxyRow({ proxy, nameId, t, commands, copied, onCopy }: ProxyRowProps) {
  // One press opens the proxy once: a second would hand the desktop the same link again.
  const opening = useOwnAction<boolean>();
  return (
    <li class="proxy-row">
      <span class="proxy-name" id={nameId}>
        {proxy.title}
      </span>
      <button
        type="button"
        class="button secondary small"
        aria-describedby={nameId}
        disabled={opening.running}
        onClick={() => void opening.start(() => openFirst(commands, [proxy.telegramUrl, proxy.webUrl]))}
      >
        {t("telegramProxy.open")}
      </button>
      <button
        type="button"
        class="icon-button small ghost"
        aria-label={t("telegramProxy.copy")}
        aria-describedby={nameId}
        title={t("telegramProxy.copy")}
        data-copied={copied || undefined}
        onClick={onCopy}
      >
        <Icon name={copied ? "check" : "copy"} class={copied ? "copied-mark" : undefined} />
      </button>
    </li>
  );
}
