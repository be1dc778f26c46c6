// Reading a payment request's QR code out of a picture, free of the page:
// the picture's size from its header (so a huge one is refused before it is
// decoded), and the codes found in its pixels.

import jsQR from 'jsqr';
import { groupThousands } from '../../format/amount';

/** Pictures with more pixels than this are refused: 12 megapixels, a phone
 *  camera's full frame. Decoding more would hold the page for seconds. */
export const MAX_QR_IMAGE_PIXELS = 12_000_000;
/** Files above this are refused before they are read: 20 MiB. */
export const MAX_QR_IMAGE_BYTES = 20 * 1024 * 1024;

export interface ImageSize {
  width: number;
  height: number;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function u16(bytes: Uint8Array, at: number): number {
  return (bytes[at] << 8) | bytes[at + 1];
}

function u32(bytes: Uint8Array, at: number): number {
  return u16(bytes, at) * 0x10000 + u16(bytes, at + 2);
}

// Start-of-frame markers hold the frame's size: every SOFn but DHT (C4),
// JPG (C8) and DAC (CC).
function isStartOfFrame(marker: number): boolean {
  return marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
}

function jpegSize(bytes: Uint8Array): ImageSize | null {
  let at = 2;
  while (at + 4 <= bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    if (marker === 0xff) {
      at += 1; // fill byte
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd9)) {
      at += 2; // no length follows
      continue;
    }
    const length = u16(bytes, at + 2);
    if (length < 2) return null;
    if (isStartOfFrame(marker)) {
      if (at + 9 > bytes.length) return null;
      return { height: u16(bytes, at + 5), width: u16(bytes, at + 7) };
    }
    at += 2 + length;
  }
  return null;
}

/** The width and height a PNG or JPEG file declares, or null when the bytes
 *  are neither (or end before saying). */
export function imageSize(bytes: Uint8Array): ImageSize | null {
  if (bytes.length >= 24 && PNG_SIGNATURE.every((b, i) => bytes[i] === b)) {
    return { width: u32(bytes, 16), height: u32(bytes, 20) };
  }
  if (bytes.length >= 4 && bytes[0] === 0xff && bytes[1] === 0xd8) return jpegSize(bytes);
  return null;
}

/** Why a picture of `size` is refused, or null when it may be decoded. */
export function imageSizeRefusal(size: ImageSize | null): string | null {
  if (!size || size.width === 0 || size.height === 0) return 'This file is not a PNG or JPEG image.';
  const pixels = size.width * size.height;
  if (pixels <= MAX_QR_IMAGE_PIXELS) return null;
  const megapixels = (pixels / 1_000_000).toFixed(1);
  return (
    `This image is ${groupThousands(String(size.width))} × ${groupThousands(String(size.height))} pixels (${megapixels} megapixels); images above ` +
    `${MAX_QR_IMAGE_PIXELS / 1_000_000} megapixels are not read. Crop it around the code and try again.`
  );
}

export interface Pixels {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

export type QrReading = { ok: true; text: string } | { ok: false; error: string };

// Paints the found code's bounding box white, so a second search finds
// another code or none.
function blankOut(pixels: Pixels, corners: { x: number; y: number }[]): void {
  const xs = corners.map((c) => c.x);
  const ys = corners.map((c) => c.y);
  const x0 = Math.max(0, Math.floor(Math.min(...xs)));
  const x1 = Math.min(pixels.width, Math.ceil(Math.max(...xs)) + 1);
  const y0 = Math.max(0, Math.floor(Math.min(...ys)));
  const y1 = Math.min(pixels.height, Math.ceil(Math.max(...ys)) + 1);
  for (let y = y0; y < y1; y += 1) pixels.data.fill(255, (y * pixels.width + x0) * 4, (y * pixels.width + x1) * 4);
}

function find(pixels: Pixels) {
  const found = jsQR(pixels.data, pixels.width, pixels.height, { inversionAttempts: 'attemptBoth' });
  return found && found.data !== '' ? found : null;
}

function crop(pixels: Pixels, x: number, y: number, width: number, height: number): Pixels {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let row = 0; row < height; row += 1) {
    const from = ((y + row) * pixels.width + x) * 4;
    data.set(pixels.data.subarray(from, from + width * 4), row * width * 4);
  }
  return { data, width, height };
}

// The codes found in the picture's halves, when the whole picture gave none:
// two codes side by side hide each other's finder patterns.
function codesInHalves(pixels: Pixels): Set<string> {
  const { width: w, height: h } = pixels;
  const halves = [
    crop(pixels, 0, 0, Math.ceil(w / 2), h),
    crop(pixels, Math.floor(w / 2), 0, w - Math.floor(w / 2), h),
    crop(pixels, 0, 0, w, Math.ceil(h / 2)),
    crop(pixels, 0, Math.floor(h / 2), w, h - Math.floor(h / 2)),
  ];
  const texts = new Set<string>();
  for (const half of halves) {
    const found = find(half);
    if (found) texts.add(found.data);
  }
  return texts;
}

const NO_CODE = 'No QR code found in this image.';
const TWO_CODES = 'This image holds more than one QR code. Crop it to the one to pay.';

/** The one QR code in `pixels` (RGBA), read as text. A picture with no code
 *  or with two different ones is refused: which one to pay would be a guess.
 *  `pixels.data` is painted over. */
export function readOneQrCode(pixels: Pixels): QrReading {
  const first = find(pixels);
  if (!first) {
    const texts = codesInHalves(pixels);
    if (texts.size === 0) return { ok: false, error: NO_CODE };
    if (texts.size > 1) return { ok: false, error: TWO_CODES };
    return { ok: true, text: [...texts][0] };
  }
  const { topLeftCorner, topRightCorner, bottomLeftCorner, bottomRightCorner } = first.location;
  blankOut(pixels, [topLeftCorner, topRightCorner, bottomLeftCorner, bottomRightCorner]);
  const second = find(pixels);
  if (second && second.data !== first.data) return { ok: false, error: TWO_CODES };
  return { ok: true, text: first.data };
}
