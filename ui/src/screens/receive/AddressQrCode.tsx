// The QR code of an address on a canvas, redrawn whenever the address
// changes. A drawing failure leaves the canvas as it was; the address itself
// is the picture's text for screen readers.

import { useEffect, useRef } from 'react';
import { drawAddressQr, QR_WIDTH_PX } from './address-qr';

export function AddressQrCode({ address }: { address: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (canvas.current) drawAddressQr(canvas.current, address).catch(() => undefined);
  }, [address]);
  return (
    <canvas
      ref={canvas}
      className="receive-qr"
      width={QR_WIDTH_PX}
      height={QR_WIDTH_PX}
      role="img"
      aria-label={`QR code of the address ${address}`}
    />
  );
}
