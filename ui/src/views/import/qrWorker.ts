// The QR decoding worker: decoding a photo of tens of megabytes and searching it for a code takes
// seconds, which on the page's own thread would leave the window unanswering.
import jsQR from "jsqr";
import { decodeQrPicture, type QrResult } from "./qrDecode";

export interface QrRequest {
  id: number;
  picture: Blob;
}
/** `result` null: this worker cannot draw (no OffscreenCanvas), and the page decodes itself. */
export interface QrAnswer {
  id: number;
  result: QrResult | null;
}

const answer = (reply: QrAnswer) => postMessage(reply);

onmessage = async (event: MessageEvent<QrRequest>) => {
  const { id, picture } = event.data;
  if (typeof OffscreenCanvas === "undefined") return answer({ id, result: null });
  try {
    const drawingOfSize = (width: number, height: number) => new OffscreenCanvas(width, height).getContext("2d", { willReadFrequently: true });
    answer({ id, result: await decodeQrPicture(picture, drawingOfSize, jsQR) });
  } catch {
    // A picture too large for the memory at hand: the page would fare no better.
    answer({ id, result: { failure: "unreadable" } });
  }
};
