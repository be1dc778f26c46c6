// Steps the chat journeys share: whether the engine under test has its chat
// session, a wallet with coins to pay for messages, and the chat's parts.

import { expect, type Locator, type Page } from '@playwright/test';
import { engineCall, engineState } from './support';

export const TVO = 100_000_000n;

/** Whether the engine answers `chat.open` (an engine built before the chat
 *  session refuses it as an unknown command). Leaves the chat closed. */
export async function chatAvailable(page: Page): Promise<boolean> {
  try {
    await engineCall(page, 'chat.open');
  } catch (error) {
    if (/unknown command/i.test(String(error))) return false;
  }
  await engineCall(page, 'chat.close').catch(() => undefined);
  return true;
}

/** Waits until the mature balance is at least `tvo` TVO. */
export async function waitForMature(page: Page, tvo: bigint): Promise<void> {
  await expect
    .poll(async () => BigInt((await engineState(page)).balance.mature), { timeout: 60_000 })
    .toBeGreaterThanOrEqual(tvo * TVO);
}

/** Opens the chat from the overview; answers its parts. */
export async function openChat(page: Page) {
  await page.getByRole('button', { name: 'Ask the network · AI inference' }).click();
  const dialog = page.getByRole('dialog', { name: 'Inference' });
  await expect(dialog).toBeVisible();
  return chatParts(dialog);
}

export function chatParts(dialog: Locator) {
  return {
    dialog,
    picker: dialog.getByRole('combobox', { name: 'Model' }),
    box: dialog.getByRole('textbox', { name: 'Message' }),
    send: dialog.getByRole('button', { name: 'Send' }),
    log: dialog.getByRole('log', { name: 'Messages' }),
    sidebar: dialog.getByRole('navigation', { name: 'Conversations' }),
    close: dialog.getByRole('button', { name: 'Close' }),
    newChat: dialog.getByRole('button', { name: '+ New chat' }),
  };
}

/** Waits until the picker shows a miner count for at least one tier. */
export async function waitForMiners(picker: Locator): Promise<string[]> {
  await expect
    .poll(async () => (await picker.locator('option').allTextContents()).some((label) => / · \d+ miners?$/.test(label)), {
      timeout: 30_000,
    })
    .toBe(true);
  return picker.locator('option').allTextContents();
}
