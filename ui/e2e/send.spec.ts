import type { Page } from '@playwright/test';
import {
  createWalletAndOpenHome,
  engineCall,
  expect,
  expectAccessible,
  fundAndWait,
  openApp,
  saveScreens,
  test,
  type Devnet,
  type DevServer,
} from './support';
import { openOverlay, outsideAddress, TVO, unlockToHome, waitForMature, walletOnOwnServer } from './send-support';

// Sending against the real engine and devnet: the whole road of a payment,
// send max, a balance or a node that changes between estimate and confirm,
// and what the form refuses.

async function fundedWallet(page: Page, server: DevServer, devnet: Devnet, tavi: bigint) {
  await openApp(page, server, devnet);
  const wallet = await createWalletAndOpenHome(page);
  await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: tavi.toString() });
  await waitForMature(page, (mature) => mature >= tavi);
  return wallet;
}

async function fillSend(page: Page, destination: string, amount: string) {
  await page.getByLabel('Destination address').fill(destination);
  await page.getByLabel('Amount (TVO)').fill(amount);
}

test('send 25 TVO to another wallet: estimate, confirm, done; it shows in Sent and in the receiver’s balance', async ({
  page,
  server,
  devnet,
  browser,
}) => {
  test.setTimeout(180_000);
  const receiverPage = await browser.newPage();
  const receiver = await walletOnOwnServer(receiverPage, devnet);
  try {
    await fundedWallet(page, server, devnet, 100n * TVO);
    const dialog = await openOverlay(page, 'Send', 'Send TVO');
    await expect(page.getByLabel('Destination address')).toBeFocused();
    await expect(page.getByLabel('Destination address')).toHaveAttribute('placeholder', 'tavro:…');
    await expect(dialog.getByText('Available: 100 TVO')).toBeVisible();
    await saveScreens(page, 'send-form');
    await expectAccessible(page, 'send form');

    // Pasted with blanks and a line break: shown and sent trimmed.
    await page.getByLabel('Destination address').fill(`  ${receiver.address}\n`);
    await expect(page.getByLabel('Destination address')).toHaveValue(receiver.address);
    await expect(dialog.getByText('Valid address ✓')).toBeVisible();
    await page.getByLabel('Amount (TVO)').fill('25');
    await expect(dialog.getByText('= 25.0 TVO')).toBeVisible();
    await saveScreens(page, 'send-form-filled');
    await expectAccessible(page, 'send form filled');

    await page.getByRole('button', { name: 'Estimate fee' }).click();
    const summary = dialog.getByRole('definition');
    await expect(dialog.getByRole('button', { name: 'Confirm & send' })).toBeVisible();
    await expect(summary.nth(0)).toHaveText(receiver.address);
    await expect(dialog.locator('mark')).toHaveText('tavrodev:');
    await expect(summary.nth(1)).toHaveText('25 TVO');
    await expect(summary.nth(2)).toHaveText('0.3 TVO');
    await expect(summary.nth(3)).toHaveText('25.3 TVO');
    await saveScreens(page, 'send-confirm');
    await expectAccessible(page, 'send confirm');

    // Pressed twice in a row: one payment.
    await dialog.getByRole('button', { name: 'Confirm & send' }).dblclick();
    await expect(dialog.getByText('Sent ✓')).toBeVisible({ timeout: 60_000 });
    await expect(dialog.getByText('Transaction submitted:')).toBeVisible();
    const txid = (await dialog.getByLabel('Transaction id', { exact: true }).textContent()) ?? '';
    expect(txid).toMatch(/^[0-9a-f]{64}$/);
    await saveScreens(page, 'send-done');
    await expectAccessible(page, 'send done');
    const history = await engineCall(page, 'engine.history', {});
    expect(history.filter((entry) => entry.type === 'outgoing').map((entry) => [entry.id, entry.amountTavi])).toEqual([
      [txid, (25n * TVO).toString()],
    ]);

    await dialog.getByRole('button', { name: 'Done' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Send', exact: true })).toBeFocused();
    const sent = page.getByRole('region', { name: 'Sent' });
    await expect(sent.getByText('-25 TVO')).toBeVisible({ timeout: 30_000 });

    await unlockToHome(receiverPage);
    await waitForMature(receiverPage, (mature) => mature === 25n * TVO);
    await expect(receiverPage.getByRole('region', { name: 'Balance' })).toContainText('25');
  } finally {
    await receiverPage.close();
    await receiver.server.dispose();
  }
});

test('send max fills everything but 0.3 TVO and empties the wallet', async ({ page, server, devnet }) => {
  test.setTimeout(120_000);
  await fundedWallet(page, server, devnet, 150_000_000n);
  const dialog = await openOverlay(page, 'Send', 'Send TVO');
  const available = dialog.getByRole('button', { name: 'Available: 1.5 TVO' });
  await expect(available).toHaveAttribute(
    'title',
    'Fill in 1.2 TVO — everything except 0.3 TVO kept back for the network fee',
  );
  await expect(dialog.getByText('· click to send max (keeps 0.3 TVO for fees)')).toBeVisible();
  await available.focus();
  await page.keyboard.press('Enter');
  await expect(page.getByLabel('Amount (TVO)')).toHaveValue('1.2');
  await page.getByLabel('Destination address').fill(await outsideAddress(devnet));
  await page.getByRole('button', { name: 'Estimate fee' }).click();
  await expect(dialog.getByRole('definition').nth(3)).toHaveText('1.5 TVO');
  await dialog.getByRole('button', { name: 'Confirm & send' }).click();
  await expect(dialog.getByText('Sent ✓')).toBeVisible({ timeout: 60_000 });
  await waitForMature(page, (mature) => mature === 0n);
});

test('a balance that drops after the estimate sends nothing and returns to the form', async ({ page, server, devnet }) => {
  test.setTimeout(120_000);
  await fundedWallet(page, server, devnet, 30n * TVO);
  const dialog = await openOverlay(page, 'Send', 'Send TVO');
  const elsewhere = await outsideAddress(devnet);
  await fillSend(page, elsewhere, '25');
  await page.getByRole('button', { name: 'Estimate fee' }).click();
  await expect(dialog.getByRole('button', { name: 'Confirm & send' })).toBeVisible();

  // Spent elsewhere meanwhile (another window on the same wallet).
  await engineCall(page, 'engine.send', { destination: elsewhere, amount: (10n * TVO).toString() });
  await waitForMature(page, (mature) => mature < 25n * TVO);
  await dialog.getByRole('button', { name: 'Confirm & send' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Amount now exceeds your available balance.');
  await expect(page.getByLabel('Amount (TVO)')).toHaveValue('25');
  await saveScreens(page, 'send-balance-dropped');
  await expectAccessible(page, 'send balance dropped');
  const outgoing = (await engineCall(page, 'engine.history', {})).filter((entry) => entry.type === 'outgoing');
  expect(outgoing.map((entry) => entry.amountTavi)).toEqual([(10n * TVO).toString()]);
});

test('a node that drops between estimate and confirm: "Not connected to a node." and nothing sent', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(120_000);
  await fundedWallet(page, server, devnet, 30n * TVO);
  const dialog = await openOverlay(page, 'Send', 'Send TVO');
  const elsewhere = await outsideAddress(devnet);
  await fillSend(page, elsewhere, '5');
  await page.getByRole('button', { name: 'Estimate fee' }).click();
  await expect(dialog.getByRole('button', { name: 'Confirm & send' })).toBeVisible();
  try {
    await devnet.fault('drop', { durationMs: 20_000 });
    await expect(page.getByRole('status', { name: 'Node connection' })).toHaveText(/OFFLINE|CONNECTING/, {
      timeout: 15_000,
    });
    await dialog.getByRole('button', { name: 'Confirm & send' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Not connected to a node.');
    await expect(dialog.getByRole('button', { name: 'Confirm & send' })).toBeVisible();
    await saveScreens(page, 'send-confirm-offline');
    await expectAccessible(page, 'send confirm offline');
    expect((await engineCall(page, 'engine.history', {})).filter((entry) => entry.type === 'outgoing')).toEqual([]);
  } finally {
    await devnet.fault('clear');
  }
});

test('an answer lost to a dropped node: the engine’s warning word for word, then settled once the node is back', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(180_000);
  await fundedWallet(page, server, devnet, 30n * TVO);
  const dialog = await openOverlay(page, 'Send', 'Send TVO');
  await fillSend(page, await outsideAddress(devnet), '5');
  await page.getByRole('button', { name: 'Estimate fee' }).click();
  const confirm = dialog.getByRole('button', { name: 'Confirm & send' });
  await expect(confirm).toBeVisible();
  try {
    // Answers held back, so the connection can be dropped while the
    // submission is with the node.
    await devnet.fault('delay', { delayMs: 3_000, durationMs: 60_000 });
    await confirm.click();
    await expect
      .poll(async () => (await engineCall(page, 'engine.history', {})).some((entry) => entry.unconfirmed), {
        timeout: 30_000,
      })
      .toBe(true);
    await devnet.fault('drop', { durationMs: 60_000 });
    const [entry] = (await engineCall(page, 'engine.history', {})).filter((e) => e.unconfirmed);
    const warning = dialog.getByRole('alert');
    await expect(warning).toHaveText(
      new RegExp(
        `^\\[submit\\] .+ The node's answer about transaction ${entry.id} was lost and it cannot be asked now\\. ` +
          'The payment is listed as unconfirmed until the wallet has checked it with the node; do not send it again ' +
          'meanwhile\\.$',
      ),
      { timeout: 60_000 },
    );
    await saveScreens(page, 'send-outcome-unknown');
    await expectAccessible(page, 'send outcome unknown');

    // The node back: the wallet asks it and settles the one payment.
    await devnet.fault('clear');
    await expect
      .poll(async () => (await engineCall(page, 'engine.history', {})).filter((e) => e.type === 'outgoing'), {
        timeout: 60_000,
      })
      .toEqual([expect.objectContaining({ id: entry.id, unconfirmed: false })]);
  } finally {
    await devnet.fault('clear');
  }
});

test('the form refuses bad amounts and addresses, including another network’s, in words', async ({
  page,
  server,
  devnet,
  browser,
}) => {
  test.setTimeout(120_000);
  const otherPage = await browser.newPage();
  const other = await walletOnOwnServer(otherPage, devnet, { url: 'ws://127.0.0.1:9', networkId: 'testnet-10' });
  try {
    expect(other.address).toMatch(/^tavrotest:/);
    const wallet = await fundedWallet(page, server, devnet, 10n * TVO);
    const dialog = await openOverlay(page, 'Send', 'Send TVO');
    const destination = page.getByLabel('Destination address');
    const estimate = page.getByRole('button', { name: 'Estimate fee' });
    const formError = dialog.locator('.error-line');

    const own = wallet.receiveAddress;
    const changed = own.slice(0, -1) + (own.endsWith('q') ? 'p' : 'q');
    for (const bad of [other.address, own.slice(0, -1), changed, own + 'x'.repeat(10_000 - own.length)]) {
      await destination.fill(bad);
      await expect(dialog.getByText('Invalid address for the active network.')).toBeVisible();
      await page.getByLabel('Amount (TVO)').fill('1');
      await estimate.click();
      await expect(formError).toHaveText('Invalid destination address for the active network.');
    }
    await saveScreens(page, 'send-form-other-network');

    await destination.fill(own);
    await expect(dialog.getByText('Valid address ✓')).toBeVisible();
    const amounts: [string, string][] = [
      ['', 'Enter an amount.'],
      ['0', 'Amount must be greater than 0.'],
      ['-1', 'Invalid amount.'],
      ['1,5', 'Use a dot for decimals (e.g. 12.5), not a comma.'],
      ['1e8', 'Invalid amount.'],
      ['0.000000001', 'Invalid amount.'],
      ['9'.repeat(30), 'Invalid amount.'],
      ['١٫٥', 'Invalid amount.'],
      ['10.5', 'Amount exceeds your available (mature) balance.'],
    ];
    for (const [amount, message] of amounts) {
      await page.getByLabel('Amount (TVO)').fill(amount);
      await estimate.click();
      await expect(formError).toHaveText(message);
    }
    await page.getByLabel('Amount (TVO)').fill('1,5');
    await expect(dialog.locator('.field-error')).toHaveText('Use a dot for decimals (e.g. 12.5), not a comma.');
    await estimate.click();
    await expect(formError).toHaveText('Use a dot for decimals (e.g. 12.5), not a comma.');
    await saveScreens(page, 'send-form-comma');
    await expectAccessible(page, 'send form errors');

    // A pasted amount with spaces reads as the number.
    await page.getByLabel('Amount (TVO)').fill(' 2 .5 ');
    await expect(dialog.getByText('= 2.5 TVO')).toBeVisible();
    await page.getByLabel('Priority fee (TVO, optional)').fill('0,1');
    await estimate.click();
    await expect(formError).toHaveText('Use a dot for decimals (e.g. 12.5), not a comma.');
    await page.getByLabel('Priority fee (TVO, optional)').fill('0.1');
    await estimate.click();
    await expect(dialog.getByRole('definition').nth(2)).toHaveText('0.4 TVO');
    await dialog.getByRole('button', { name: 'Back' }).click();
    await expect(page.getByLabel('Amount (TVO)')).toHaveValue(' 2 .5 ');

    // A priority fee above 10 % of the amount is confirmed on its own first.
    await page.getByLabel('Priority fee (TVO, optional)').fill('1');
    await estimate.click();
    const confirm = dialog.getByRole('button', { name: 'Confirm & send' });
    await expect(confirm).toBeDisabled();
    await saveScreens(page, 'send-confirm-priority-fee');
    await expectAccessible(page, 'send confirm priority fee');
    await dialog.getByLabel('Yes, pay a priority fee of 1 TVO.').check();
    await expect(confirm).toBeEnabled();
    await dialog.getByRole('button', { name: 'Back' }).click();
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
  } finally {
    await otherPage.close();
    await other.server.dispose();
  }
});
