import { readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  APP_VERSION,
  TEST_PASSWORD,
  expect,
  expectAccessible,
  openApp,
  readPhraseGrid,
  saveScreens,
  test,
  waitForHome,
} from './support';

// First start to home with a new wallet, every backup check on the way, then
// locking and unlocking it.
test('create a wallet: back up the phrase, prove it, set a password, reach home, lock and unlock', async ({
  page,
  context,
  server,
  devnet,
}) => {
  test.setTimeout(120_000);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openApp(page, server, devnet);

  await page.getByRole('button', { name: 'Create a new wallet' }).click();
  await expect(page.getByRole('heading', { name: 'Back up your recovery phrase' })).toBeVisible();
  await expect(page.getByRole('note')).toContainText('Write these 24 words down in order and keep them offline.');
  const words = await readPhraseGrid(page);
  expect(words).toHaveLength(24);
  await expectAccessible(page, 'phrase backup');
  await saveScreens(page, 'create-phrase-backup');

  // Copy: the phrase plus the numbered list, on the clipboard.
  await page.getByRole('button', { name: 'Copy', exact: true }).click();
  await expect(page.getByRole('button', { name: 'Copied ✓' })).toBeVisible();
  await expect(page.getByText('Copied the phrase plus a numbered list — clipboard auto-clears in ~60s.')).toBeVisible();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied.split('\n')).toEqual([words.join(' '), '', ...words.map((w, i) => `${String(i + 1).padStart(2)}. ${w}`)]);

  // Download: the phrase file, checked by its content.
  const downloading = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Download .txt' }).click();
  const download = await downloading;
  expect(download.suggestedFilename()).toBe('tavro-recovery-phrase.txt');
  const fileText = readFileSync(await download.path(), 'utf8');
  const lines = fileText.split('\r\n');
  expect(lines[0]).toBe('# TAVRO WALLET RECOVERY PHRASE');
  expect(lines[5]).toBe(words.join(' '));
  expect(lines.at(-1)).toBe('');
  await expect(page.getByRole('button', { name: 'Saved ✓' })).toBeVisible();
  await expect(page.getByText('Saved “tavro-recovery-phrase.txt” to your downloads. Move it somewhere safe.')).toBeVisible();

  await page.getByRole('button', { name: 'I have written it down' }).click();
  await expect(page.getByText('Enter the requested words to confirm you saved your phrase.')).toBeVisible();
  await expect(page.getByLabel(/^Word #\d+$/).first()).toBeFocused();

  // A file with the first 12 words only is not this phrase's backup.
  const shortFile = join(tmpdir(), `tavro-e2e-12-words-${Date.now()}.txt`);
  writeFileSync(shortFile, words.slice(0, 12).map((w, i) => `${i + 1}. ${w}`).join('\n'));
  await page.getByLabel('Backup .txt file').setInputFiles(shortFile);
  await expect(page.getByText('That file has 12 words, not 24.')).toBeVisible();

  // A wrong word, then the right ones typed with blanks and capitals.
  const labels = await page.locator('label').filter({ hasText: /^Word #\d+$/ }).allTextContents();
  const positions = labels.map((label) => Number(/#(\d+)/.exec(label)![1]) - 1);
  await page.getByLabel(labels[0], { exact: true }).fill(words[(positions[0] + 1) % 24]);
  await page.getByLabel(labels[1], { exact: true }).fill(words[positions[1]]);
  await page.getByRole('button', { name: 'Continue' }).click();
  await expect(page.getByText('Those words do not match. Check your backup.')).toBeVisible();
  await expectAccessible(page, 'phrase quiz with errors');
  await saveScreens(page, 'create-phrase-quiz-error');
  await page.getByLabel(labels[0], { exact: true }).fill(`  ${words[positions[0]].toUpperCase()} `);
  await page.getByRole('button', { name: 'Continue' }).click();

  // The password form: too short, then not matching, then right.
  await expect(page.getByRole('heading', { name: 'Set a password' })).toBeVisible();
  const create = page.getByRole('button', { name: 'Create wallet' });
  await page.getByLabel('Wallet name (optional)').fill('Daily');
  await page.getByLabel('Password (min. 8 characters)').fill('seven77');
  await expect(page.getByText('Use at least 8 characters.')).toBeVisible();
  await page.getByLabel('Password (min. 8 characters)').fill(TEST_PASSWORD);
  await page.getByLabel('Confirm password').fill(`${TEST_PASSWORD}x`);
  await expect(page.getByText('Passwords do not match.')).toBeVisible();
  await expect(create).toBeDisabled();
  await expectAccessible(page, 'password form with errors');
  await saveScreens(page, 'create-password-errors');
  await page.getByLabel('Confirm password').fill(TEST_PASSWORD);
  await create.dblclick();

  const address = await waitForHome(page);
  await expect(page.getByRole('contentinfo')).toContainText(`v${APP_VERSION} · devnet`);
  await expect(page.getByRole('button', { name: /Daily/ })).toBeVisible();
  await expectAccessible(page, 'home');
  await saveScreens(page, 'home-new-wallet');

  // Lock, a wrong password, then the right one.
  await page.getByRole('button', { name: 'Lock' }).click();
  await expect(page.getByRole('heading', { name: 'WELCOME BACK' })).toBeVisible();
  await expect(page.getByLabel('Password')).toBeFocused();
  await page.getByLabel('Password').fill('not my password');
  await page.getByLabel('Password').press('Enter');
  await expect(page.getByText('Could not unlock wallet (wrong password?).')).toBeVisible();
  await expect(page.getByLabel('Password')).toHaveValue('not my password');
  await expectAccessible(page, 'unlock with error');
  await saveScreens(page, 'unlock-wrong-password');
  await page.getByLabel('Password').fill(TEST_PASSWORD);
  await page.getByRole('button', { name: 'Unlock' }).click();
  expect(await waitForHome(page)).toBe(address);

  // Nothing secret went into the page's storage or its URL.
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + location.href);
  for (const secret of [TEST_PASSWORD, words.join(' ')]) expect(stored).not.toContain(secret);
});

test('the narrow window folds Settings and Lock into the menu', async ({ page, server, devnet }) => {
  await openApp(page, server, devnet);
  await page.setViewportSize({ width: 420, height: 800 });
  await expect(page.getByRole('button', { name: 'Settings' })).toBeHidden();
  await page.getByRole('button', { name: 'Toggle menu' }).click();
  await expect(page.getByRole('menuitem', { name: 'Settings' })).toBeFocused();
  await expectAccessible(page, 'narrow menu open');
  await saveScreens(page, 'header-menu-open');
  await page.getByRole('menuitem', { name: 'Settings' }).click();
  await expect(page.getByRole('menu')).toHaveCount(0);
  await expect(page.getByRole('dialog', { name: 'Settings' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);
});

test('a copied recovery phrase leaves the clipboard after 60 seconds', async ({ page, context, server, devnet }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.clock.install();
  await openApp(page, server, devnet);
  await page.getByRole('button', { name: 'Create a new wallet' }).click();
  const words = await readPhraseGrid(page);
  await page.getByRole('button', { name: 'Copy', exact: true }).click();
  await expect(page.getByRole('button', { name: 'Copied ✓' })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toContain(words.join(' '));
  await page.clock.fastForward(59_000);
  expect(await page.evaluate(() => navigator.clipboard.readText())).toContain(words.join(' '));
  await page.clock.fastForward(1_000);
  await expect(page.getByRole('button', { name: 'Copy', exact: true })).toBeVisible();
  await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe('');
});
