// Whole steps of the journeys that many of them share: creating a wallet
// through the onboarding screens and waiting for home.

import { expect, type Page } from '@playwright/test';
import type { Devnet } from './devnet';
import type { DevServer } from './dev-server';
import { devServerSupports } from './dev-server';
import { engineCall, engineState } from './engine';

export const TEST_PASSWORD = 'correct horse battery';

/** The words of the phrase grid shown on the backup step, in order. */
export async function readPhraseGrid(page: Page): Promise<string[]> {
  const list = page.getByRole('list', { name: 'Recovery phrase' });
  await expect(list).toBeVisible();
  const items = await list.getByRole('listitem').allTextContents();
  return items.map((text) => text.replace(/^\s*\d+\.\s*/, '').trim());
}

/** Answers the two quiz questions ("Word #n") from `words`. */
export async function answerQuiz(page: Page, words: string[]): Promise<void> {
  const labels = await page.locator('label').filter({ hasText: /^Word #\d+$/ }).allTextContents();
  expect(labels).toHaveLength(2);
  for (const label of labels) {
    const position = Number(/#(\d+)/.exec(label)![1]);
    await page.getByLabel(label, { exact: true }).fill(words[position - 1]);
  }
}

/** Points the wallet of `server` at `devnet` when the server could not be
 *  told so on its command line. Call it on a loaded page; it reloads. */
export async function pointAtDevnet(page: Page, devnet: Devnet): Promise<void> {
  if (devServerSupports('--default-node')) return;
  await engineCall(page, 'engine.saveNodeSettings', { settings: { url: devnet.rpcUrl, networkId: 'devnet' } });
  await page.reload();
}

export async function openApp(page: Page, server: DevServer, devnet?: Devnet): Promise<void> {
  await page.goto(server.url);
  await expect(page.getByText('Loading Tavro…')).toHaveCount(0, { timeout: 20_000 });
  if (devnet) await pointAtDevnet(page, devnet);
}

export interface CreatedWallet {
  words: string[];
  password: string;
  receiveAddress: string;
}

/** From the welcome screen to home: create, back up (quiz), set the password,
 *  then wait until the node is synced and the receive address shows. */
export async function createWalletAndOpenHome(
  page: Page,
  { password = TEST_PASSWORD, name = '' }: { password?: string; name?: string } = {},
): Promise<CreatedWallet> {
  await page.getByRole('button', { name: 'Create a new wallet' }).click();
  await expect(page.getByRole('heading', { name: 'Back up your recovery phrase' })).toBeVisible();
  const words = await readPhraseGrid(page);
  expect(words).toHaveLength(24);
  await page.getByRole('button', { name: 'I have written it down' }).click();
  await answerQuiz(page, words);
  await page.getByRole('button', { name: 'Continue' }).click();
  await expect(page.getByRole('heading', { name: 'Set a password' })).toBeVisible();
  if (name) await page.getByLabel('Wallet name (optional)').fill(name);
  await page.getByLabel('Password (min. 8 characters)').fill(password);
  await page.getByLabel('Confirm password').fill(password);
  await page.getByRole('button', { name: 'Create wallet' }).click();
  const receiveAddress = await waitForHome(page);
  return { words, password, receiveAddress };
}

/** Waits for home with the node synced; answers the receive address, which
 *  the page must show. */
export async function waitForHome(page: Page): Promise<string> {
  await expect(page.getByRole('status', { name: 'Node connection' })).toHaveText(/SYNCED/, { timeout: 30_000 });
  const state = await engineState(page);
  expect(state.receiveAddress).toMatch(/^tavrodev:/);
  await expect(page.getByText(state.receiveAddress!).first()).toBeVisible();
  return state.receiveAddress!;
}
