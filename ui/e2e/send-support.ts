// Steps the send, receive and coins journeys share: wallets on servers of
// their own, the screens' overlays, and reading a drawn QR code.

import { expect, type Page } from '@playwright/test';
import jsQR from 'jsqr';
import {
  engineCall,
  engineState,
  openApp,
  startDevServer,
  TEST_PASSWORD,
  waitForHome,
  type Devnet,
  type DevServer,
} from './support';

export const TVO = 100_000_000n;

/** A wallet made through the engine on a development server of its own,
 *  shown on its home screen in `page`. */
export interface OtherWallet {
  server: DevServer;
  page: Page;
  address: string;
  phrase: string;
}

/** Creates a wallet on a new development server. With `network` other than
 *  the devnet's, its node is unreachable and its address is of that network. */
export async function walletOnOwnServer(
  page: Page,
  devnet: Devnet,
  network: { url: string; networkId: string } | null = null,
): Promise<OtherWallet> {
  const server = await startDevServer({ devnet, defaultNode: network ?? undefined });
  await openApp(page, server, network ? undefined : devnet);
  if (network) {
    await engineCall(page, 'engine.saveNodeSettings', { settings: network });
    await page.reload();
    await expect(page.getByText('Loading Tavro…')).toHaveCount(0, { timeout: 20_000 });
  }
  const phrase = await engineCall(page, 'engine.create');
  await engineCall(page, 'engine.finishCreate', { password: TEST_PASSWORD, phrase, alias: null });
  const state = await engineState(page);
  expect(state.receiveAddress).toBeTruthy();
  return { server, page, address: state.receiveAddress!, phrase };
}

/** Unlocks the wallet shown in `page` (after a reload) and waits for home. */
export async function unlockToHome(page: Page): Promise<void> {
  await page.reload();
  await page.getByLabel('Password').fill(TEST_PASSWORD);
  await page.getByRole('button', { name: 'Unlock' }).click();
  await waitForHome(page);
}

/** Opens an overlay from the overview by its button and answers the dialog. */
export async function openOverlay(page: Page, button: string, title: string) {
  await page.getByRole('button', { name: button, exact: true }).click();
  const dialog = page.getByRole('dialog', { name: title });
  await expect(dialog).toBeVisible();
  return dialog;
}

/** An address of the devnet that belongs to no wallet of the journey: the
 *  payout address of its first simulated miner. */
export async function outsideAddress(devnet: Devnet): Promise<string> {
  const status = (await (await fetch(`${devnet.webOrigin}/devnet/status`)).json()) as {
    miners: { payoutAddress: string }[];
  };
  return status.miners[0].payoutAddress;
}

/** The mature balance as the engine reports it, in tavi. */
export async function matureTavi(page: Page): Promise<bigint> {
  return BigInt((await engineState(page)).balance.mature);
}

/** Waits until the mature balance of the wallet in `page` satisfies `test`. */
export async function waitForMature(page: Page, test: (tavi: bigint) => boolean, timeout = 30_000): Promise<void> {
  await expect.poll(async () => test(await matureTavi(page)), { timeout }).toBe(true);
}

/** Reads back the QR code drawn on the receive screen's canvas (by default
 *  the address's; `name` picks another, e.g. a payment request's). */
export async function decodeShownQr(page: Page, name = /^QR code of the address /): Promise<string | null> {
  const image = await page.getByRole('img', { name }).evaluate((canvas) => {
    const c = canvas as HTMLCanvasElement;
    const data = c.getContext('2d')!.getImageData(0, 0, c.width, c.height);
    return { width: data.width, height: data.height, pixels: Array.from(data.data) };
  });
  const decoded = jsQR(Uint8ClampedArray.from(image.pixels), image.width, image.height, {
    inversionAttempts: 'attemptBoth',
  });
  return decoded?.data ?? null;
}
