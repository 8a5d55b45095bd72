// Reads a QR code from a chosen picture in a worker, so the page keeps answering meanwhile. The
// decoder is fetched only when a picture is chosen, so it never weighs on the page's first load.
import type { QrAnswer, QrRequest } from "./qrWorker";
import { decodeQrPicture, type QrResult } from "./qrDecode";

export { kMaxQrSide, scaledSize, type QrResult } from "./qrDecode";

// undefined until the first picture; null once a worker could not be had.
let worker: Worker | null | undefined;
let nextRead = 1;
const waiting = new Map<number, (result: QrResult | null) => void>();

function giveUpWorker() {
  worker?.terminate();
  worker = null;
  for (const resume of waiting.values()) resume(null);
  waiting.clear();
}

function decodingWorker(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = new Worker(new URL("./qrWorker.ts", import.meta.url), { type: "module" });
  } catch {
    worker = null;
    return null;
  }
  worker.onmessage = (event: MessageEvent<QrAnswer>) => {
    waiting.get(event.data.id)?.(event.data.result);
    waiting.delete(event.data.id);
  };
  // A worker whose script did not load (or failed): the reads waiting on it go to the page.
  worker.onerror = giveUpWorker;
  return worker;
}

/** The worker's answer, or null when the page has to decode the picture itself. */
function readInWorker(picture: Blob): Promise<QrResult | null> {
  const decoder = decodingWorker();
  if (!decoder) return Promise.resolve(null);
  const id = nextRead++;
  return new Promise((resume) => {
    waiting.set(id, resume);
    decoder.postMessage({ id, picture } satisfies QrRequest);
  });
}

async function readOnPage(picture: Blob): Promise<QrResult> {
  const { default: jsQR } = await import("jsqr");
  const drawingOfSize = (width: number, height: number) => {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return canvas.getContext("2d", { willReadFrequently: true });
  };
  return decodeQrPicture(picture, drawingOfSize, jsQR);
}

export async function readQrCode(picture: Blob): Promise<QrResult> {
  return (await readInWorker(picture)) ?? readOnPage(picture);
}
