import type { Page } from '@playwright/test';
import jsQR from 'jsqr';
import { createWalletAndOpenHome, expect, expectAccessible, fundAndWait, openApp, saveScreens, test } from './support';
import { decodeShownQr, openOverlay, TVO, unlockToHome, waitForMature, walletOnOwnServer } from './send-support';

// A payment request from one wallet paid by another against the real engine
// and devnet: asked for on Receive, its QR code read from a screenshot,
// taken up on the payer's Send from that picture, and paid.

// The header of a PNG that says it is 8,660 × 5,774 pixels (50 megapixels);
// the wallet refuses it from the header, before decoding anything.
function fiftyMegapixelPngHeader(): Buffer {
  const header = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(header, 0);
  header.writeUInt32BE(13, 8);
  header.write('IHDR', 12, 'ascii');
  header.writeUInt32BE(8660, 16);
  header.writeUInt32BE(5774, 20);
  return header;
}

// The pixels of a PNG file, unpacked by the browser.
async function pngPixels(page: Page, png: Buffer) {
  const image = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d')!;
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height);
    return { width: data.width, height: data.height, pixels: Array.from(data.data) };
  }, png.toString('base64'));
  return { ...image, data: Uint8ClampedArray.from(image.pixels) };
}

test('request 2.5 TVO with a message, read its QR code from a screenshot on another wallet, and pay it', async ({
  page,
  server,
  devnet,
  browser,
}) => {
  test.setTimeout(180_000);
  await openApp(page, server, devnet);
  const payee = await createWalletAndOpenHome(page);

  // The request, made by keyboard.
  const receive = await openOverlay(page, 'Receive', 'Receive TVO');
  await receive.getByRole('button', { name: 'Request an amount' }).focus();
  await page.keyboard.press('Enter');
  await expect(receive.getByLabel('Amount (TVO)')).toBeFocused();
  await expect(receive.getByText('Enter an amount to make the request.')).toBeVisible();
  await page.keyboard.type('2.5');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Table & chairs, № 7');
  const uri = `${payee.receiveAddress}?amount=2.5&message=Table%20%26%20chairs%2C%20%E2%84%96%207`;
  await expect(receive.getByLabel('Payment request', { exact: true })).toHaveText(uri);
  const qr = receive.getByRole('img', { name: /^QR code of the payment request / });
  await expect.poll(() => decodeShownQr(page, /^QR code of the payment request /)).toBe(uri);
  await saveScreens(page, 'receive-payment-request');
  await expectAccessible(page, 'receive, payment request');

  // What a phone would see: the screenshot of the code, decoded with jsQR.
  const shot = await qr.screenshot();
  const picture = await pngPixels(page, shot);
  expect(jsQR(picture.data, picture.width, picture.height, { inversionAttempts: 'attemptBoth' })?.data).toBe(uri);

  // A context of its own, as axe needs one.
  const payerContext = await browser.newContext();
  const payerPage = await payerContext.newPage();
  const payer = await walletOnOwnServer(payerPage, devnet);
  try {
    await fundAndWait(payerPage, devnet, payer.address, { amountTavi: (10n * TVO).toString() });
    await waitForMature(payerPage, (mature) => mature >= 10n * TVO);
    await unlockToHome(payerPage);
    const send = await openOverlay(payerPage, 'Send', 'Send TVO');
    const picker = send.getByLabel('Read QR from image');

    // A picture too large is refused from its header, and says the limit.
    await picker.setInputFiles({ name: 'huge.png', mimeType: 'image/png', buffer: fiftyMegapixelPngHeader() });
    await expect(send.getByText(/8,660 × 5,774 pixels \(50\.0 megapixels\); images above 12 megapixels are not read/)).toBeVisible();
    await saveScreens(payerPage, 'send-image-refused');
    await expectAccessible(payerPage, 'send, picture refused');

    // A request for another network is refused with the networks named.
    await payerPage.getByLabel('Destination address').fill(uri.replace('tavrodev:', 'tavro:'));
    await expect(send.getByText('This request is for another network (tavro:); this wallet is on tavrodev:.')).toBeVisible();

    await picker.setInputFiles({ name: 'request.png', mimeType: 'image/png', buffer: shot });
    await expect(payerPage.getByLabel('Destination address')).toHaveValue(payee.receiveAddress);
    await expect(payerPage.getByLabel('Amount (TVO)')).toHaveValue('2.5');
    await expect(send.getByText('Valid address ✓')).toBeVisible();
    await expect(send.getByRole('figure', { name: 'Note from the payment request' })).toContainText('Table & chairs, № 7');
    await saveScreens(payerPage, 'send-payment-request');
    await expectAccessible(payerPage, 'send, payment request');

    await payerPage.getByRole('button', { name: 'Estimate fee' }).click();
    await expect(send.getByRole('button', { name: 'Confirm & send' })).toBeVisible();
    await expect(send.getByRole('definition').nth(1)).toHaveText('Table & chairs, № 7');
    await saveScreens(payerPage, 'send-confirm-payment-request');
    await expectAccessible(payerPage, 'send confirm, payment request');
    await send.getByRole('button', { name: 'Confirm & send' }).click();
    await expect(send.getByText('Sent ✓')).toBeVisible({ timeout: 60_000 });
    await waitForMature(page, (mature) => mature === 250_000_000n, 60_000);
  } finally {
    await payerContext.close();
    await payer.server.dispose();
  }
});
