// A QR code on a canvas, redrawn whenever its text changes. A drawing
// failure leaves the canvas as it was; `label` names the picture for screen
// readers and holds its text.

import { useEffect, useRef } from 'react';
import { drawAddressQr, QR_WIDTH_PX } from './address-qr';

export function QrCode({ text, label }: { text: string; label: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (canvas.current) drawAddressQr(canvas.current, text).catch(() => undefined);
  }, [text]);
  return (
    <canvas ref={canvas} className="receive-qr" width={QR_WIDTH_PX} height={QR_WIDTH_PX} role="img" aria-label={label} />
  );
}
