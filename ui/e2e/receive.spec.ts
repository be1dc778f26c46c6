import {
  createWalletAndOpenHome,
  engineCall,
  engineState,
  expect,
  expectAccessible,
  openApp,
  saveScreens,
  TEST_PASSWORD,
  test,
} from './support';
import { decodeShownQr, openOverlay, TVO, unlockToHome, walletOnOwnServer } from './send-support';

// Receiving against the real engine and devnet: the QR code read back from
// the canvas, up to three addresses, switching between them, and taking up a
// funded address from the other-addresses section.

test('derive up to 3 addresses, "Max reached", switch the active one and see the QR code follow', async ({
  page,
  server,
  devnet,
  context,
}) => {
  test.setTimeout(120_000);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openApp(page, server, devnet);
  const { receiveAddress: first } = await createWalletAndOpenHome(page);
  const dialog = await openOverlay(page, 'Receive', 'Receive TVO');
  await expect(dialog.getByLabel('Receive address')).toHaveText(first);
  await expect.poll(() => decodeShownQr(page)).toBe(first);
  await expect(dialog.getByText('Active address')).toHaveCount(0);
  await expect(dialog.getByRole('button', { name: 'New address' })).toHaveAttribute(
    'title',
    'Create another receive address (max 3)',
  );
  await saveScreens(page, 'receive-one-address');
  await expectAccessible(page, 'receive, one address');

  await dialog.getByRole('button', { name: 'Copy address' }).click();
  await expect(dialog.getByRole('button', { name: 'Copied!' })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(first);
  await expect(dialog.getByRole('button', { name: 'Copy address' })).toBeVisible({ timeout: 3_000 });

  await dialog.getByRole('button', { name: 'New address' }).click();
  await expect(dialog.getByRole('button', { name: /^Address 2 ✓/ })).toHaveAttribute('aria-pressed', 'true');
  const second = (await engineState(page)).receiveAddress!;
  expect(second).not.toBe(first);
  await expect(dialog.getByLabel('Receive address')).toHaveText(second);
  await expect.poll(() => decodeShownQr(page)).toBe(second);

  await dialog.getByRole('button', { name: 'New address' }).click();
  await expect(dialog.getByRole('button', { name: /^Address 3 ✓/ })).toBeVisible();
  const full = dialog.getByRole('button', { name: 'Max reached' });
  await expect(full).toBeDisabled();
  await expect(full).toHaveAttribute('title', 'Maximum of 3 addresses reached');
  await expect(dialog.getByText('This wallet keeps up to 3 addresses. Switch between them above.')).toBeVisible();
  await saveScreens(page, 'receive-three-addresses');
  await expectAccessible(page, 'receive, three addresses');

  // By keyboard: back to the first address.
  await dialog.getByRole('button', { name: /^Address 1/ }).focus();
  await page.keyboard.press('Enter');
  await expect(dialog.getByRole('button', { name: /^Address 1 ✓/ })).toHaveAttribute('aria-pressed', 'true');
  await expect(dialog.getByLabel('Receive address')).toHaveText(first);
  await expect.poll(() => decodeShownQr(page)).toBe(first);
  expect((await engineState(page)).receiveAddresses).toHaveLength(3);

  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Receive', exact: true })).toBeFocused();
});

test('"Use" takes up a funded address that is not in the receive list', async ({ page, server, devnet, browser }) => {
  test.setTimeout(150_000);
  // The same phrase on another computer derived and funded its third address.
  const elsewherePage = await browser.newPage();
  const elsewhere = await walletOnOwnServer(elsewherePage, devnet);
  let funded: string;
  try {
    await engineCall(elsewherePage, 'engine.newReceiveAddress');
    funded = await engineCall(elsewherePage, 'engine.newReceiveAddress');
    await devnet.fund(funded, { amountTavi: (3n * TVO).toString() });
  } finally {
    await elsewherePage.close();
    await elsewhere.server.dispose();
  }

  await openApp(page, server, devnet);
  await engineCall(page, 'engine.importMnemonic', { password: TEST_PASSWORD, text: elsewhere.phrase, alias: 'Mining rig' });
  await unlockToHome(page);
  const first = (await engineState(page)).receiveAddress!;
  expect(first).not.toBe(funded);

  const wallets = await openOverlay(page, 'Addresses', 'My wallets (1)');
  const section = wallets.getByRole('region', { name: 'Other addresses' });
  await section.getByRole('button', { name: '+ Other addresses in “Mining rig”' }).click();
  const row = section.getByRole('listitem').filter({ hasText: funded });
  await expect(row).toBeVisible({ timeout: 20_000 });
  await expect(row).toContainText('3 TVO');
  await expect(section.getByRole('listitem').filter({ hasText: first })).toHaveCount(0);
  await saveScreens(page, 'receive-other-addresses');
  await expectAccessible(page, 'other addresses');

  await row.getByRole('button', { name: `Use ${funded}` }).click();
  await expect(row).toHaveCount(0);
  await expect.poll(async () => (await engineState(page)).receiveAddress).toBe(funded);
  // The address it replaced comes back only when the section is read again.
  await expect(section.getByRole('listitem').filter({ hasText: first })).toHaveCount(0);
  await section.getByRole('button', { name: '− Other addresses in “Mining rig”' }).click();
  await page.keyboard.press('Escape');

  const receive = await openOverlay(page, 'Receive', 'Receive TVO');
  await expect(receive.getByLabel('Receive address')).toHaveText(funded);
  await expect.poll(() => decodeShownQr(page)).toBe(funded);
  await saveScreens(page, 'receive-used-address');
});

test('picking address 1 again after making 2 and 3 shows its funded balance', async ({ page, server, devnet }) => {
  test.setTimeout(120_000);
  await openApp(page, server, devnet);
  const { receiveAddress: first } = await createWalletAndOpenHome(page);
  await devnet.fund(first, { amountTavi: (1000n * TVO).toString() });
  const balance = page.locator('.balance-number');
  await expect(balance).toHaveText('1,000', { timeout: 30_000 });

  const dialog = await openOverlay(page, 'Receive', 'Receive TVO');
  await dialog.getByRole('button', { name: 'New address' }).click();
  await expect(dialog.getByRole('button', { name: /^Address 2 ✓/ })).toBeVisible();
  await dialog.getByRole('button', { name: 'New address' }).click();
  await expect(dialog.getByRole('button', { name: /^Address 3 ✓/ })).toBeVisible();
  await dialog.getByRole('button', { name: /^Address 1/ }).click();
  await expect(dialog.getByRole('button', { name: /^Address 1 ✓/ })).toHaveAttribute('aria-pressed', 'true');
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);

  await expect(balance).toHaveText('1,000', { timeout: 10_000 });
  await expect(page.getByRole('button', { name: 'Consolidate' })).toBeVisible();
  const stats = await engineCall(page, 'engine.utxoStats');
  expect(BigInt(stats.totalTavi)).toBe(1000n * TVO);
  expect(BigInt((await engineState(page)).balance.mature)).toBe(1000n * TVO);
});
