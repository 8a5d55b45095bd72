// Looking up a text by key and filling its {N} placeholders.

export type Dictionary = Readonly<Record<string, string>>;

export interface DictionaryPair {
  shared: Dictionary;
  desktop: Dictionary;
}

export type Translate = (key: string, ...values: (string | number)[]) => string;

const kPlaceholder = /\{(\d+)\}/g;

export function fillPlaceholders(text: string, values: readonly (string | number)[]): string {
  return text.replace(kPlaceholder, (whole, index: string) => {
    const value = values[Number(index)];
    return value === undefined ? whole : String(value);
  });
}

/**
 * The locale's maps first, then English; a key nobody knows is shown as itself. With `numberLocale`,
 * numbers fill their placeholders in that locale's digits, so no count shows Latin digits in Arabic.
 */
export function makeTranslate(locale: DictionaryPair | undefined, english: DictionaryPair, numberLocale?: string): Translate {
  const numbers = numberLocale === undefined ? undefined : new Intl.NumberFormat(numberLocale);
  const maps = [locale?.shared, locale?.desktop, english.shared, english.desktop].filter(
    (map): map is Dictionary => map !== undefined,
  );
  return (key, ...values) => {
    let text = key;
    for (const map of maps) {
      if (Object.prototype.hasOwnProperty.call(map, key)) {
        text = map[key];
        break;
      }
    }
    return fillPlaceholders(text, numbers ? values.map((value) => (typeof value === "number" ? numbers.format(value) : value)) : values);
  };
}
