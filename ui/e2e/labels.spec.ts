import { readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Locator, Page } from '@playwright/test';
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

// Labels against the real engine and devnet: a received transaction labelled
// by keyboard and found by a word of its label, an address labelled on
// Receive, the labels exported, the wallet's data gone, the wallet restored
// from its phrase and the labels imported back from the file (with a broken
// line and another wallet's address in it).

const TVO = 100_000_000n;
const receivedList = (page: Page) => page.getByRole('region', { name: 'Received' });
const rows = (list: Locator) => list.getByRole('listitem');
const shortId = (id: string) => `${id.slice(0, 8)}…${id.slice(-6)}`;

async function openLabelsSettings(page: Page) {
  await page.getByRole('button', { name: 'Settings' }).click();
  const labels = page.getByRole('region', { name: 'Labels' });
  await labels.scrollIntoViewIfNeeded();
  return labels;
}

test('label a received payment and find it, export the labels, restore the wallet and import them back', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(240_000);
  await openApp(page, server, devnet);
  const created = await createWalletAndOpenHome(page);
  const paid: string[] = [];
  for (const whole of [7n, 8n]) {
    paid.push(...(await devnet.fund(created.receiveAddress, { amountTavi: (whole * TVO).toString() })).transactionIds);
  }
  await expect(page.locator('.balance-amount')).toHaveText('15TVO', { timeout: 30_000 });
  await page.getByRole('button', { name: 'Refresh' }).click();
  const received = receivedList(page);
  await expect(rows(received)).toHaveCount(2, { timeout: 30_000 });

  // By keyboard: the row's label button opens a field, Enter saves, and the
  // focus comes back to the button.
  const rent = paid[0];
  const add = received.getByRole('button', { name: `Add a label to transaction ${shortId(rent)}` });
  await add.focus();
  await page.keyboard.press('Enter');
  const field = received.getByRole('textbox', { name: `Label of transaction ${shortId(rent)}` });
  await expect(field).toBeFocused();
  await page.keyboard.type('Rent for March\u200F <b>flat 2</b>');
  await saveScreens(page, 'labels-editing');
  await expectAccessible(page, 'a label being written');
  await page.keyboard.press('Enter');
  const edit = received.getByRole('button', { name: `Edit label of transaction ${shortId(rent)}` });
  await expect(edit).toBeFocused();
  await expect(received.locator('.label-text')).toHaveText('Rent for March\u200F <b>flat 2</b>');

  // A word of the label finds the row; the other payment is not shown.
  const search = received.getByRole('textbox', { name: 'Search id or label' });
  await search.fill('march');
  await expect(received.getByText('1 match', { exact: true })).toBeVisible();
  await expect(rows(received)).toHaveCount(1);
  await expect(rows(received).first()).toContainText('+7 TVO');
  await saveScreens(page, 'labels-search');
  await expectAccessible(page, 'a search by label');
  await search.fill('');

  // Escape leaves a label as it was.
  await edit.click();
  await page.keyboard.type(' changed');
  await page.keyboard.press('Escape');
  await expect(received.locator('.label-text')).toHaveText('Rent for March\u200F <b>flat 2</b>');

  // The receive address gets a label on Receive.
  await page.getByRole('button', { name: 'Receive', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Receive TVO' });
  await dialog.getByRole('button', { name: 'Add a label to this address' }).click();
  await dialog.getByRole('textbox', { name: 'Label of this address' }).fill('Savings\tfrom work');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog.locator('.label-text')).toHaveText('Savings from work');
  await saveScreens(page, 'labels-receive-address');
  await expectAccessible(page, 'a labelled receive address');
  await dialog.getByRole('button', { name: 'Close' }).click();

  // Export: one line per label, with when it was written.
  let labels = await openLabelsSettings(page);
  const download = page.waitForEvent('download');
  await labels.getByRole('button', { name: 'Export labels' }).click();
  const file = await download;
  expect(file.suggestedFilename()).toMatch(/^tavro-labels-wallet-1-\d{4}-\d{2}-\d{2}\.jsonl$/);
  const exported = readFileSync(await file.path(), 'utf8');
  const lines = exported.trimEnd().split('\n').map((line) => JSON.parse(line));
  expect(lines.map(({ type, ref, label }) => ({ type, ref, label }))).toEqual([
    { type: 'tx', ref: rent, label: 'Rent for March\u200F <b>flat 2</b>' },
    { type: 'addr', ref: created.receiveAddress, label: 'Savings from work' },
  ]);
  await expect(labels.getByRole('status')).toContainText('Saved 2 labels as');
  await saveScreens(page, 'labels-exported', labels);
  await expectAccessible(page, 'labels exported');
  await server.stop();

  // The wallet's data is gone: a fresh data folder, the wallet restored from
  // its phrase, no labels until the file is imported.
  const fresh = await startDevServer({ devnet });
  try {
    await openApp(page, fresh, devnet);
    await page.getByRole('button', { name: 'Import recovery phrase' }).click();
    await page.getByLabel('Recovery phrase (12 or 24 words)').fill(created.words.join(' '));
    await page.getByLabel('Password (min. 8 characters)').fill(TEST_PASSWORD);
    await page.getByLabel('Confirm password').fill(TEST_PASSWORD);
    await page.getByRole('button', { name: 'Create wallet' }).click();
    expect(await waitForHome(page)).toBe(created.receiveAddress);
    await expect(rows(receivedList(page))).toHaveCount(2, { timeout: 30_000 });
    await expect(receivedList(page).locator('.label-text')).toHaveCount(0);

    const theirs = JSON.stringify({ type: 'addr', ref: 'tavrodev:' + 'q'.repeat(61), label: 'Not ours' });
    const [first, ...rest] = exported.trimEnd().split('\n');
    const path = join(tmpdir(), `tavro-e2e-${Date.now()}-labels.jsonl`);
    writeFileSync(path, [first, '{"type":"tx","ref":', theirs, ...rest].join('\n') + '\n');
    labels = await openLabelsSettings(page);
    await labels.getByLabel('Import labels from a .jsonl file').setInputFiles(path);
    await expect(labels.getByRole('status')).toHaveText(
      'Took 2 labels. Skipped 2: 1 another wallet’s address; 1 could not be read. Line 2 could not be read.',
    );
    await saveScreens(page, 'labels-imported', labels);
    await expectAccessible(page, 'labels imported');
    await page.getByLabel('Close', { exact: true }).click();
    await page.getByRole('button', { name: 'Refresh' }).click();
    await expect(receivedList(page).locator('.label-text')).toHaveText('Rent for March\u200F <b>flat 2</b>');
  } finally {
    await fresh.dispose();
  }
});
