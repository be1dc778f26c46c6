// "Read QR from image…": a picked PNG or JPEG file, refused when too large
// by its bytes or by the pixels its header declares, decoded, and its one QR
// code read.

import { imageSize, imageSizeRefusal, MAX_QR_IMAGE_BYTES, readOneQrCode, type QrReading } from './qr-image';

// Enough of the file for its header: a JPEG's frame size may follow large
// metadata segments.
const HEADER_BYTES = 256 * 1024;

export async function readQrFromImageFile(file: Blob): Promise<QrReading> {
  if (file.size > MAX_QR_IMAGE_BYTES) {
    return { ok: false, error: `This file is larger than ${MAX_QR_IMAGE_BYTES / 1024 / 1024} MiB; it is not read.` };
  }
  const head = new Uint8Array(await file.slice(0, HEADER_BYTES).arrayBuffer());
  const refusal = imageSizeRefusal(imageSize(head));
  if (refusal) return { ok: false, error: refusal };
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return { ok: false, error: 'This image could not be read.' };
  }
  try {
    // The header said what it liked; the decoded picture is what counts.
    const decodedRefusal = imageSizeRefusal({ width: bitmap.width, height: bitmap.height });
    if (decodedRefusal) return { ok: false, error: decodedRefusal };
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) return { ok: false, error: 'This image could not be read.' };
    context.drawImage(bitmap, 0, 0);
    return readOneQrCode(context.getImageData(0, 0, bitmap.width, bitmap.height));
  } finally {
    bitmap.close();
  }
}
