// @vitest-environment node
import jsQR from 'jsqr';
import QRCode from 'qrcode';
import { describe, expect, it } from 'vitest';
import { drawAddressQr, QR_WIDTH_PX } from './address-qr';

// A canvas that keeps the pixels the encoder puts on it; Node has no canvas.
function recordingCanvas() {
  let drawn: ImageData | undefined;
  const context = {
    createImageData: (width: number, height: number) =>
      ({ width, height, data: new Uint8ClampedArray(width * height * 4) }) as ImageData,
    clearRect: () => undefined,
    putImageData: (image: ImageData) => {
      drawn = image;
    },
  };
  const canvas = { width: 300, height: 150, style: {}, getContext: () => context };
  return { canvas: canvas as unknown as HTMLCanvasElement, pixels: () => drawn };
}

function pixelAt(image: ImageData, x: number, y: number): string {
  const at = (y * image.width + x) * 4;
  return [...image.data.slice(at, at + 3)].map((v) => v.toString(16).padStart(2, '0')).join('');
}

describe('receive address QR code', () => {
  const addresses = [
    'tavrodev:qzk7f2n0u8e6v4yq3h0lw9xj5c7m2p8s4d6g0t2r9a5k3e8n1w7q2z4x6c9vsyd',
    'tavro:qpr9l8n3k2m7d6y0w5x4v8c2z7t1s9q6h3f5j0g4e8u2a7r1n5m9k3d6p0w4sxq',
  ];

  it.each(addresses)('decodes back to %s', async (address) => {
    const { canvas, pixels } = recordingCanvas();
    await drawAddressQr(canvas, address);
    const image = pixels();
    expect(image?.width).toBe(QR_WIDTH_PX);
    expect(image?.height).toBe(QR_WIDTH_PX);
    expect(canvas.width).toBe(QR_WIDTH_PX);
    const decoded = jsQR(image!.data, image!.width, image!.height, { inversionAttempts: 'attemptBoth' });
    expect(decoded?.data).toBe(address);
  });

  it('draws level M, the smallest version, green on near-black with a one-module quiet zone', async () => {
    const address = addresses[0];
    const { canvas, pixels } = recordingCanvas();
    await drawAddressQr(canvas, address);
    const image = pixels()!;
    const colours = new Set<string>();
    for (let y = 0; y < image.height; y += 1) for (let x = 0; x < image.width; x += 1) colours.add(pixelAt(image, x, y));
    expect([...colours].sort()).toEqual(['070a08', '2ee358']);

    // Lower-case text is byte mode: at level M version 5 holds 84 bytes, version 4 only 62.
    expect(address.length).toBeGreaterThan(62);
    expect(address.length).toBeLessThanOrEqual(84);
    const symbol = QRCode.create(address, { errorCorrectionLevel: 'M', version: 5 });
    const size = symbol.modules.size;
    const modulePx = QR_WIDTH_PX / (size + 2);
    const centre = (i: number) => Math.floor((i + 1.5) * modulePx);
    for (let row = 0; row < size; row += 1) {
      for (let col = 0; col < size; col += 1) {
        const dark = symbol.modules.get(row, col) === 1;
        expect(pixelAt(image, centre(col), centre(row)), `module ${row},${col}`).toBe(dark ? '2ee358' : '070a08');
      }
    }
    // The quiet zone all round.
    for (let i = 0; i < QR_WIDTH_PX; i += 7) {
      expect(pixelAt(image, i, Math.floor(modulePx / 2))).toBe('070a08');
      expect(pixelAt(image, Math.floor(modulePx / 2), i)).toBe('070a08');
    }
  });

  it('rejects when the canvas cannot be drawn on', async () => {
    const canvas = { getContext: () => null, width: 1, height: 1 } as unknown as HTMLCanvasElement;
    await expect(drawAddressQr(canvas, addresses[0])).rejects.toThrow();
  });
});
