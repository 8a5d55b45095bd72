// The translation function for the current locale; a language's maps load on demand.
import { useEffect, useState } from "preact/hooks";
import { ENGLISH, loadDictionaries } from "../i18n/dictionaries";
import type { Language } from "../i18n/locale";
import { makeTranslate, type Translate } from "../i18n/translate";

interface Loaded {
  locale: Language;
  t: Translate;
}

/** Undefined until the first language has loaded; after that the previous language holds until the next arrives. */
export function useTranslate(locale: Language): Loaded | undefined {
  const [loaded, setLoaded] = useState<Loaded | undefined>(undefined);
  useEffect(() => {
    let live = true;
    loadDictionaries(locale)
      .catch(() => undefined)
      .then((pair) => {
        if (live) setLoaded({ locale, t: makeTranslate(pair, ENGLISH, locale) });
      });
    return () => void (live = false);
  }, [locale]);
  return loaded;
}
