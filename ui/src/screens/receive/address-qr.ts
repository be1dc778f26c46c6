// The receive address as a QR code: error correction level M, the smallest
// version that holds the address, modes and mask chosen by the encoder, in the
// interface's green on its near-black, 208 px wide with a one-module quiet zone.

import QRCode from 'qrcode';

export const QR_WIDTH_PX = 208;

export const QR_OPTIONS = {
  errorCorrectionLevel: 'M',
  margin: 1,
  width: QR_WIDTH_PX,
  color: { dark: '#2ee358', light: '#070a08' },
} as const;

/** Draws `address` on `canvas`; rejects when the encoder or the canvas fails,
 *  leaving the canvas as it was. */
export async function drawAddressQr(canvas: HTMLCanvasElement, address: string): Promise<void> {
  await QRCode.toCanvas(canvas, address, QR_OPTIONS);
}
