// The support command's length rule, counted as the back end counts it: Unicode scalar values of the
// text trimmed of Unicode White_Space. String.trim() differs (it keeps U+0085, removes U+FEFF) and
// .length counts UTF-16 units, so neither may judge it.

export const kMaxSupportChars = 4000;

const kWhiteSpace = new Set([
  0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0x85, 0xa0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
  0x2007, 0x2008, 0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000,
]);

/** Scalar values between the first and the last that is not white space. */
export function countSupportChars(text: string): number {
  const scalars = [...text];
  let start = 0;
  let end = scalars.length;
  while (start < end && kWhiteSpace.has(scalars[start].codePointAt(0)!)) start++;
  while (end > start && kWhiteSpace.has(scalars[end - 1].codePointAt(0)!)) end--;
  return end - start;
}

export function supportCharsLeft(text: string): number {
  return kMaxSupportChars - countSupportChars(text);
}

const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/**
 * `next` as typed when it fits; otherwise what was put in since `previous` is shortened from its end
 * until it does, as a length limit refuses the rest of a paste and any key in a full box. Answers the
 * text and where the caret goes (the end of what was kept of the insertion).
 */
export function fitSupportText(previous: string, next: string): { text: string; caret: number } {
  if (supportCharsLeft(next) >= 0) return { text: next, caret: -1 };
  let prefix = 0;
  while (prefix < previous.length && prefix < next.length && previous[prefix] === next[prefix]) prefix++;
  let suffix = 0;
  while (suffix < previous.length - prefix && suffix < next.length - prefix && previous[previous.length - 1 - suffix] === next[next.length - 1 - suffix]) {
    suffix++;
  }
  // Never split a pair of surrogates at either edge of the insertion.
  if (prefix > 0 && prefix < next.length && isLowSurrogate(next.charCodeAt(prefix))) prefix--;
  if (suffix > 0 && isLowSurrogate(next.charCodeAt(next.length - suffix))) suffix--;
  const head = next.slice(0, prefix);
  const tail = next.slice(next.length - suffix);
  const inserted = [...next.slice(prefix, next.length - suffix)];
  const build = (keep: number) => head + inserted.slice(0, keep).join("") + tail;
  // The count grows with every character kept, so the longest insertion that fits is found by halving.
  let low = 0;
  let high = inserted.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (supportCharsLeft(build(mid)) >= 0) low = mid;
    else high = mid - 1;
  }
  const text = build(low);
  if (supportCharsLeft(text) >= 0) return { text, caret: head.length + inserted.slice(0, low).join("").length };
  // Only a text that was already too long gets here: keep its first characters.
  let scalars = [...text];
  for (let left = supportCharsLeft(text); left < 0; left = supportCharsLeft(scalars.join(""))) scalars = scalars.slice(0, scalars.length + left);
  const kept = scalars.join("");
  return { text: kept, caret: kept.length };
}
