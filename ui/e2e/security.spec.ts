// The security panels against a real wallet: revealing the phrase, changing
// the password (then only the new one unlocks), and an export restored into
// a fresh data folder.

import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import {
  createWalletAndOpenHome,
  expect,
  expectAccessible,
  openApp,
  saveScreens,
  startDevServer,
  test,
  TEST_PASSWORD,
  waitForHome,
} from './support';

const NEW_PASSWORD = 'a new password 2';

async function openSettings(page: Page) {
  await page.getByRole('button', { name: 'Settings' }).click();
  return page.getByRole('dialog', { name: 'Settings' });
}

test('reveal the phrase: wrong password first, then the words; Hide forgets them', async ({ page, server, devnet }) => {
  await openApp(page, server, devnet);
  const { words } = await createWalletAndOpenHome(page, { name: 'Daily' });
  const dialog = await openSettings(page);
  await expect(dialog.getByText(/Reveals the phrase of the/)).toContainText('active wallet — “Daily”');
  await dialog.getByRole('button', { name: 'Reveal recovery phrase' }).click();
  const password = dialog.getByPlaceholder('Enter your wallet password');
  await expect(password).toBeFocused();
  await password.fill('not the password');
  await dialog.getByRole('button', { name: 'Reveal', exact: true }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Wrong password.');
  await expect(password).toHaveValue('not the password');
  await expectAccessible(page, 'recovery phrase: wrong password');
  await saveScreens(page, 'settings-phrase-wrong-password', dialog.getByRole('alert'));

  await password.fill(TEST_PASSWORD);
  await dialog.getByRole('button', { name: 'Reveal', exact: true }).click();
  const grid = dialog.getByRole('list', { name: 'Recovery phrase' });
  await expect(grid.getByRole('listitem')).toHaveCount(24);
  const shown = (await grid.getByRole('listitem').allTextContents()).map((t) => t.replace(/^\s*\d+\.\s*/, '').trim());
  expect(shown).toEqual(words);
  await expect(dialog.getByText('Write it down and keep it offline. Never share it or type it into a website.')).toBeVisible();
  await expect(dialog.getByText('Writing it down is safer')).toBeVisible();
  await expectAccessible(page, 'recovery phrase revealed');
  await dialog.getByRole('button', { name: 'Hide' }).click();
  await expect(grid).toHaveCount(0);
  await dialog.getByRole('button', { name: 'Reveal recovery phrase' }).click();
  await expect(password).toHaveValue('');
});

test('change the password: a wrong current one is refused; afterwards only the new one unlocks', async ({
  page,
  server,
  devnet,
}) => {
  await openApp(page, server, devnet);
  await createWalletAndOpenHome(page);
  const dialog = await openSettings(page);
  await dialog.getByRole('button', { name: 'Change password' }).click();
  await expect(dialog.getByText(/One password unlocks/)).toContainText(
    'Changing it re-encrypts all of them — there is no per-wallet password',
  );
  const change = dialog.getByRole('button', { name: 'Change', exact: true });
  await dialog.getByLabel('Current password').fill(TEST_PASSWORD);
  await dialog.getByLabel('New password', { exact: true }).fill('short12');
  await dialog.getByLabel('Confirm new password').fill('short12');
  await change.click();
  await expect(dialog.getByRole('alert')).toHaveText('New password must be at least 8 characters.');

  await dialog.getByLabel('Current password').fill('not the password');
  await dialog.getByLabel('New password', { exact: true }).fill(NEW_PASSWORD);
  await dialog.getByLabel('Confirm new password').fill(NEW_PASSWORD);
  await change.click();
  await expect(dialog.getByRole('alert')).toHaveText('Wrong password.');
  await expectAccessible(page, 'change password: wrong current password');
  await saveScreens(page, 'settings-password-wrong-current', dialog.getByRole('alert'));

  await dialog.getByLabel('Current password').fill(TEST_PASSWORD);
  await change.click();
  await expect(dialog.getByText('Password changed ✓')).toBeVisible({ timeout: 20_000 });
  await saveScreens(page, 'settings-password-changed', dialog.getByRole('button', { name: 'Done' }));
  await dialog.getByRole('button', { name: 'Done' }).click();
  await dialog.getByRole('button', { name: 'Close', exact: true }).first().click();

  await page.getByRole('button', { name: 'Lock' }).click();
  const unlock = page.getByLabel('Password', { exact: true });
  await unlock.fill(TEST_PASSWORD);
  await page.getByRole('button', { name: 'Unlock' }).click();
  await expect(page.getByText('Could not unlock wallet (wrong password?).')).toBeVisible({ timeout: 20_000 });
  await unlock.fill(NEW_PASSWORD);
  await page.getByRole('button', { name: 'Unlock' }).click();
  await waitForHome(page);
});

test('export the wallet file and restore it in a fresh data folder: the same receive address', async ({
  page,
  server,
  devnet,
}) => {
  await openApp(page, server, devnet);
  const { receiveAddress } = await createWalletAndOpenHome(page);
  const dialog = await openSettings(page);
  await dialog.getByRole('button', { name: 'Export encrypted wallet' }).click();
  const password = dialog.getByPlaceholder('Enter your wallet password');
  await password.fill('not the password');
  await dialog.getByRole('button', { name: 'Export', exact: true }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Could not export wallet (wrong password?).');
  await expect(password).toHaveValue('not the password');
  await password.fill(TEST_PASSWORD);
  const downloading = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'Export', exact: true }).click();
  const download = await downloading;
  expect(download.suggestedFilename()).toBe('tavro-wallet-backup.txt');
  await expect(dialog.getByText('Saved “tavro-wallet-backup.txt”. If it didn’t download, copy below:')).toBeVisible({
    timeout: 20_000,
  });
  const shown = await dialog.getByLabel('Encrypted wallet backup').inputValue();
  expect(shown).toMatch(/^[0-9a-f]{16,}$/);
  // The file holds exactly the export, nothing added.
  expect(readFileSync(await download.path(), 'latin1')).toBe(shown);
  await expectAccessible(page, 'export done');
  await saveScreens(page, 'settings-export-done', dialog.getByRole('button', { name: 'Done' }));

  const fresh = await startDevServer({ devnet });
  try {
    await openApp(page, fresh, devnet);
    await page.getByRole('button', { name: 'Restore from wallet file' }).click();
    await page.getByPlaceholder('…encrypted wallet backup (hex)…').fill(shown);
    await page.getByLabel('Password (min. 8 characters)').fill(TEST_PASSWORD);
    await page.getByLabel('Confirm password').fill(TEST_PASSWORD);
    await page.getByRole('button', { name: 'Restore wallet' }).click();
    expect(await waitForHome(page)).toBe(receiveAddress);
  } finally {
    await fresh.dispose();
  }
});
