// The steps of reading a QR code from a picture, the same in the decoding worker and on the page:
// decode the picture, draw it at its decode size, and hand the pixels to the decoder.
import type jsQR from "jsqr";

export const kMaxQrSide = 1600;

/** The size the picture is decoded at: a photo's longer side brought down to 1600, never enlarged. */
export function scaledSize(width: number, height: number, maxSide = kMaxQrSide): { width: number; height: number } {
  const scale = Math.min(1, maxSide / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

export type QrResult = { text: string } | { failure: "unreadable" | "noCode" };

/** What both a page canvas and a worker's OffscreenCanvas offer for the drawing. */
interface Drawing {
  drawImage(image: ImageBitmap, dx: number, dy: number, dw: number, dh: number): void;
  getImageData(sx: number, sy: number, sw: number, sh: number): ImageData;
}

export async function decodeQrPicture(
  picture: Blob,
  drawingOfSize: (width: number, height: number) => Drawing | null,
  decoder: typeof jsQR,
): Promise<QrResult> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(picture);
  } catch {
    return { failure: "unreadable" };
  }
  const { width, height } = scaledSize(bitmap.width, bitmap.height);
  const drawing = drawingOfSize(width, height);
  if (!drawing) {
    bitmap.close();
    return { failure: "unreadable" };
  }
  drawing.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  const pixels = drawing.getImageData(0, 0, width, height);
  const code = decoder(pixels.data, width, height, { inversionAttempts: "attemptBoth" });
  return code ? { text: code.data } : { failure: "noCode" };
}
