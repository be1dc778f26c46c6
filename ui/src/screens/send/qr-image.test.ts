// @vitest-environment node
import QRCode from 'qrcode';
import { describe, expect, it } from 'vitest';
import { imageSize, imageSizeRefusal, readOneQrCode, type Pixels } from './qr-image';

const REQUEST = 'tavrodev:qr8n4zsv5rfsw9gak4q7j7m9nc0ss0ncrcn9l6q6jhmwdl2xkpyl2u8xx5lm3c?amount=1.5';

// A white picture of `width` × `height` with each text's code drawn at its
// x offset, 4 pixels a module, dark on light or (inverted) light on dark.
function picture(width: number, height: number, codes: { text: string; x: number; inverted?: boolean }[]): Pixels {
  const data = new Uint8ClampedArray(width * height * 4).fill(255);
  for (const { text, x, inverted = false } of codes) {
    const modules = QRCode.create(text, { errorCorrectionLevel: 'M' }).modules;
    const side = (modules.size + 8) * 4;
    for (let py = 0; py < side; py += 1) {
      for (let px = 0; px < side; px += 1) {
        const mx = Math.floor(px / 4) - 4;
        const my = Math.floor(py / 4) - 4;
        const inside = mx >= 0 && my >= 0 && mx < modules.size && my < modules.size;
        const dark = inside && modules.get(my, mx) === 1;
        const value = dark !== inverted ? 0 : 255;
        const at = ((20 + py) * width + x + px) * 4;
        data.fill(value, at, at + 3);
      }
    }
  }
  return { data, width, height };
}

describe('reading a QR code from a picture', () => {
  it('reads the one code, also light on dark', () => {
    expect(readOneQrCode(picture(400, 400, [{ text: REQUEST, x: 20 }]))).toEqual({ ok: true, text: REQUEST });
    expect(readOneQrCode(picture(400, 400, [{ text: REQUEST, x: 20, inverted: true }]))).toMatchObject({ ok: true });
  });

  it('refuses a picture without a code', () => {
    expect(readOneQrCode(picture(200, 200, []))).toEqual({ ok: false, error: 'No QR code found in this image.' });
  });

  it('refuses two different codes and takes the same code twice', () => {
    const other = REQUEST.replace('1.5', '900');
    expect(readOneQrCode(picture(800, 400, [{ text: REQUEST, x: 20 }, { text: other, x: 420 }]))).toEqual({
      ok: false,
      error: 'This image holds more than one QR code. Crop it to the one to pay.',
    });
    expect(readOneQrCode(picture(800, 400, [{ text: REQUEST, x: 20 }, { text: REQUEST, x: 420 }]))).toEqual({
      ok: true,
      text: REQUEST,
    });
  });
});

function jpeg(...segments: number[][]): Uint8Array {
  return Uint8Array.from([0xff, 0xd8, ...segments.flat()]);
}
// A segment: marker, then its length (which counts itself) and body.
function segment(marker: number, body: number[]): number[] {
  const length = body.length + 2;
  return [0xff, marker, length >> 8, length & 0xff, ...body];
}

describe('the picture size from its header', () => {
  it('reads a real PNG', async () => {
    const png = await QRCode.toBuffer(REQUEST, { width: 333, margin: 1 });
    expect(imageSize(new Uint8Array(png))).toEqual({ width: 333, height: 333 });
  });

  it.each<[string, Uint8Array, { width: number; height: number } | null]>([
    [
      'baseline JPEG after an APP0 segment',
      jpeg(segment(0xe0, [0x4a, 0x46, 0x49, 0x46, 0]), segment(0xc0, [8, 0x0b, 0xb8, 0x0f, 0xa0, 3])),
      { width: 4000, height: 3000 },
    ],
    ['progressive JPEG after fill bytes', jpeg([0xff, 0xff], segment(0xc2, [8, 0, 10, 0, 20, 3])), { width: 20, height: 10 }],
    // DHT (C4) is not a frame: its bytes are no size.
    ['a JPEG whose only C-marker is a table', jpeg(segment(0xc4, [1, 2, 3, 4, 5, 6])), null],
    ['a JPEG cut in its header', jpeg(segment(0xe0, [1, 2]).slice(0, 3)), null],
    ['a text file', new TextEncoder().encode('tavrodev:qq…?amount=1 and some more text'), null],
  ])('%s', (_name, bytes, size) => {
    expect(imageSize(bytes)).toEqual(size);
  });

  it.each<[{ width: number; height: number } | null, RegExp | null]>([
    [{ width: 4000, height: 3000 }, null],
    [{ width: 4001, height: 3000 }, /4,001 × 3,000 pixels \(12\.0 megapixels\); images above 12 megapixels are not read/],
    [{ width: 8660, height: 5774 }, /50\.0 megapixels/],
    [{ width: 0, height: 10 }, /not a PNG or JPEG/],
    [null, /not a PNG or JPEG/],
  ])('size %o is refused: %s', (size, refusal) => {
    const text = imageSizeRefusal(size);
    if (refusal === null) expect(text).toBeNull();
    else expect(text).toMatch(refusal);
  });
});
