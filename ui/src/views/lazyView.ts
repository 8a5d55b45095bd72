// Views other than the first are fetched when first opened, to keep the first script small.
import { h, type ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";
import { errorText } from "../format/errorText";
import type { Translate } from "../i18n/translate";

export function lazyView<P extends { t: Translate }>(load: () => Promise<{ default: ComponentType<P> }>): ComponentType<P> {
  let loaded: ComponentType<P> | undefined;
  let pending: Promise<void> | undefined;
  const start = () =>
    (pending ??= load().then(
      (module) => void (loaded = module.default),
      (failure: unknown) => {
        // A failed fetch must not stick: the next open, or Try again, fetches anew.
        pending = undefined;
        throw failure;
      },
    ));

  return function LazyView(props: P) {
    const [, setReady] = useState(false);
    const [failure, setFailure] = useState<{ reason: unknown } | null>(null);
    const [attempt, setAttempt] = useState(0);
    useEffect(() => {
      if (loaded) return;
      let live = true;
      start().then(
        () => live && setReady(true),
        (reason: unknown) => live && setFailure({ reason }),
      );
      return () => void (live = false);
    }, [attempt]);
    if (loaded) return h(loaded, props);
    if (!failure) return null;
    const { t } = props;
    const retry = () => {
      setFailure(null);
      setAttempt((n) => n + 1);
    };
    return h(
      "div",
      { class: "stack view-load-failed", role: "alert" },
      h("p", { class: "error-text" }, errorText(t, failure.reason)),
      h("button", { type: "button", class: "button secondary", onClick: retry }, t("troubleshooting.action.retry")),
    );
  };
}
