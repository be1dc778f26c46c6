// The wallets screen against a real devnet: three wallets (one created here,
// one added with a new phrase, one imported), totals, switching, renaming,
// removing and putting back.

import type { Page } from '@playwright/test';
import {
  answerQuiz,
  createWalletAndOpenHome,
  engineCall,
  engineState,
  expect,
  expectAccessible,
  fundAndWait,
  openApp,
  readPhraseGrid,
  saveScreens,
  test,
  TEST_PASSWORD,
} from './support';

const TVO = 100_000_000n;

async function openWallets(page: Page, alias: string) {
  await page.getByTitle(/Switch between your|Manage your wallets/).filter({ hasText: alias }).click();
  const dialog = page.getByRole('dialog', { name: /^My wallets \(\d+\)$/ });
  await expect(dialog).toBeVisible();
  return dialog;
}

function entry(page: Page, alias: string) {
  return page.getByRole('list', { name: 'Wallets' }).getByRole('listitem').filter({ hasText: alias });
}

async function aliases(page: Page): Promise<string[]> {
  return page.getByRole('list', { name: 'Wallets' }).locator('.wallet-alias').allTextContents();
}

test('three wallets: add with a new phrase and by phrase, totals, switch, rename, remove and put back', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(180_000);
  await openApp(page, server, devnet);
  const main = await createWalletAndOpenHome(page, { name: 'Main' });
  await fundAndWait(page, devnet, main.receiveAddress, { amountTavi: String(5n * TVO) });

  let dialog = await openWallets(page, 'Main');
  await expect(dialog.getByRole('heading', { name: 'My wallets (1)' })).toBeVisible();
  await expect(dialog.locator('.wallets-count-badge')).toHaveText('1 wallet');
  await expect(dialog.getByRole('button', { name: /^remove/ })).toHaveCount(0);
  await expect(entry(page, 'Main')).toContainText('5 TVO');
  await expectAccessible(page, 'wallets: one wallet');
  await saveScreens(page, 'wallets-one-wallet');

  // A new phrase: "Back" during the backup returns to the list, not to the form.
  await dialog.getByRole('button', { name: '+ Create wallet' }).click();
  await expect(page.getByRole('dialog', { name: 'Create a new wallet' })).toBeVisible();
  await page.getByLabel('Wallet name (optional)').fill('Savings');
  await page.getByLabel('Your wallet password').fill(TEST_PASSWORD);
  await expectAccessible(page, 'wallets: create form');
  await saveScreens(page, 'wallets-create-form');
  await page.getByRole('button', { name: 'Show recovery phrase' }).click();
  await expect(page.getByRole('list', { name: 'Recovery phrase' })).toBeVisible();
  await saveScreens(page, 'wallets-create-backup');
  await page.getByRole('button', { name: 'Back' }).click();
  await expect(dialog.getByRole('heading', { name: 'My wallets (1)' })).toBeVisible();
  await expect(dialog.getByRole('status')).toHaveCount(0);

  await dialog.getByRole('button', { name: '+ Create wallet' }).click();
  await page.getByLabel('Wallet name (optional)').fill('Savings');
  await page.getByLabel('Your wallet password').fill(TEST_PASSWORD);
  await page.getByRole('button', { name: 'Show recovery phrase' }).click();
  await expect(page.getByRole('list', { name: 'Recovery phrase' }).getByRole('listitem')).toHaveCount(24);
  const savingsWords = await readPhraseGrid(page);
  await page.getByRole('button', { name: 'I have written it down' }).click();
  await answerQuiz(page, savingsWords);
  await page.getByRole('button', { name: 'Continue' }).click();
  dialog = page.getByRole('dialog', { name: 'My wallets (2)' });
  await expect(dialog.getByText('Created “Savings” — it is now the active wallet.')).toBeVisible({ timeout: 30_000 });
  await expectAccessible(page, 'wallets: created notice');
  await saveScreens(page, 'wallets-created-notice');
  await dialog.getByRole('button', { name: 'Dismiss' }).click();
  await expect(dialog.getByText(/Created “Savings”/)).toHaveCount(0);

  // By phrase, then the same phrase again.
  const phrase = await engineCall(page, 'engine.create');
  for (const attempt of ['first', 'again']) {
    await dialog.getByRole('button', { name: '+ Import phrase' }).click();
    const form = page.getByRole('dialog', { name: 'Import an existing wallet' });
    await form.getByLabel('Recovery phrase (12 or 24 words)').fill(`  ${phrase.toUpperCase().replaceAll(' ', '  \n')} `);
    await form.getByLabel('Wallet name (optional)').fill('Cold');
    await form.getByLabel('Your wallet password').fill(TEST_PASSWORD);
    await form.getByRole('button', { name: 'Import wallet' }).click();
    if (attempt === 'first') {
      dialog = page.getByRole('dialog', { name: 'My wallets (3)' });
      await expect(
        dialog.getByText('Imported “Cold” — it is now the active wallet. Its balance fills in as the node scans it.'),
      ).toBeVisible({ timeout: 30_000 });
    } else {
      await expect(form.getByRole('alert')).toHaveText('That phrase is already in this wallet, as "Cold".');
      await expectAccessible(page, 'wallets: phrase already present');
      await saveScreens(page, 'wallets-import-already-present', form.getByRole('alert'));
      await form.getByRole('button', { name: 'Cancel' }).click();
    }
  }

  // Fund the imported wallet, then switch back to Main: the header and the
  // list count both.
  const cold = (await engineState(page)).receiveAddress!;
  await fundAndWait(page, devnet, cold, { amountTavi: String(2n * TVO) });
  await dialog.getByRole('button', { name: 'Use this wallet: Main' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByTitle(/Switch between your 3 wallets/)).toContainText('Main');
  await expect(page.getByTitle(/Switch between your 3 wallets/)).toContainText('3 wallets');
  await expect(page.getByTitle(/Switch between your 3 wallets/)).toContainText('7 TVO all wallets', { timeout: 30_000 });

  dialog = await openWallets(page, 'Main');
  await expect(dialog.locator('.wallets-total-amount')).toContainText('7 TVO');
  await expect(dialog.locator('.wallets-count-badge')).toHaveText('3 wallets');
  await expect.poll(() => aliases(page)).toEqual(['Main', 'Savings', 'Cold']);
  await expect(entry(page, 'Main')).toContainText('active');
  await expect(entry(page, 'Main')).toContainText('5 TVO');
  await expect(entry(page, 'Savings')).toContainText('0 TVO', { timeout: 20_000 });
  await expect(entry(page, 'Cold')).toContainText('2 TVO');
  await expect(entry(page, 'Main').getByRole('button', { name: /^remove/ })).toHaveCount(0);
  await expectAccessible(page, 'wallets: three wallets');
  await saveScreens(page, 'wallets-three-wallets');

  // Rename: control characters and blanks are cleaned, blank falls back to
  // "Wallet {position}", a long name stops at 40 characters, Escape keeps it.
  await entry(page, 'Savings').getByRole('button', { name: 'rename Savings' }).click();
  const name = page.getByLabel('Wallet name', { exact: true });
  await expect(name).toBeFocused();
  await saveScreens(page, 'wallets-rename');
  await name.fill('\u0007  Rainy \t  day  ');
  await name.press('Enter');
  await expect.poll(() => aliases(page)).toEqual(['Main', 'Rainy day', 'Cold']);
  await entry(page, 'Rainy day').getByRole('button', { name: 'rename Rainy day' }).click();
  await name.fill('   ');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await expect.poll(() => aliases(page)).toEqual(['Main', 'Wallet 2', 'Cold']);
  await entry(page, 'Wallet 2').getByRole('button', { name: 'rename Wallet 2' }).click();
  await name.fill('y'.repeat(10_000));
  expect((await name.inputValue()).length).toBeLessThanOrEqual(40);
  await name.press('Escape');
  await expect(dialog).toBeVisible();
  await expect.poll(() => aliases(page)).toEqual(['Main', 'Wallet 2', 'Cold']);

  // Remove and put back.
  await entry(page, 'Wallet 2').getByRole('button', { name: 'remove Wallet 2' }).click();
  await expect(dialog.getByText(/Nothing is deleted: the recovery phrase/)).toBeVisible();
  await expectAccessible(page, 'wallets: confirm removal');
  await saveScreens(page, 'wallets-confirm-remove', dialog.getByRole('button', { name: 'Remove from list' }));
  await dialog.getByRole('button', { name: 'Remove from list' }).click();
  await expect.poll(() => aliases(page)).toEqual(['Main', 'Cold']);
  const removed = dialog.getByRole('region', { name: 'Removed from this list (1)' });
  await expect(removed).toContainText('Wallet 2');
  await expect(dialog.getByRole('heading', { name: 'My wallets (2)' })).toBeVisible();
  await expectAccessible(page, 'wallets: one removed');
  await saveScreens(page, 'wallets-removed', removed);
  await removed.getByRole('button', { name: 'restore Wallet 2' }).click();
  await expect(removed).toHaveCount(0);
  await expect.poll(() => aliases(page)).toEqual(['Main', 'Wallet 2', 'Cold']);

  // The other addresses of the active wallet close the screen.
  await dialog.getByRole('button', { name: /other addresses/i }).click();
  await saveScreens(page, 'wallets-other-addresses');
});
