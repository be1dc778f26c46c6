import type { Locator, Page } from '@playwright/test';
import {
  createWalletAndOpenHome,
  engineCall,
  expect,
  expectAccessible,
  openApp,
  saveScreens,
  startDevnet,
  startDevServer,
  test,
  TEST_PASSWORD,
  waitForHome,
  type Devnet,
} from './support';

// The wallet overview against the real engine and devnet: a new wallet, one
// funded with mining rewards and payments (balance, pending line, rows,
// filter, search, pages, copy buttons, explorer links), an outgoing payment,
// an unreachable explorer, and the holder reward of a wallet that mines.


const TVO = 100_000_000n;

const receivedList = (page: Page) => page.getByRole('region', { name: 'Received' });
const sentList = (page: Page) => page.getByRole('region', { name: 'Sent' });
const rows = (list: Locator) => list.getByRole('listitem');

async function refresh(page: Page) {
  await page.getByRole('button', { name: 'Refresh' }).click();
}

async function setExplorerFault(devnet: Devnet, mode: 'http503' | 'clear') {
  await devnet.fault(mode, { durationMs: 120_000 });
}

test('a funded wallet: balance and pending line, received rows by kind, filter, search, pages, copy and explorer links', async ({
  page,
  server,
  devnet,
  context,
}) => {
  test.setTimeout(240_000);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openApp(page, server, devnet);
  const { receiveAddress: address } = await createWalletAndOpenHome(page);

  await expect(page.getByText('connected · node synced')).toBeVisible();
  await expect(page.locator('.balance-amount')).toHaveText('0TVO');
  await expect(receivedList(page).getByText('No incoming transactions on this address yet.')).toBeVisible();
  await expect(sentList(page).getByText('No transactions yet.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Consolidate' })).toHaveCount(0);
  await expect(page.getByText(/TVO pending/)).toHaveCount(0);
  await saveScreens(page, 'overview-new-wallet');
  await expectAccessible(page, 'overview of a new wallet');

  // 24 young mining rewards (pending until 1,000 DAA old) and 3 payments.
  const mining: string[] = [];
  for (let i = 0; i < 24; i += 1) {
    mining.push(...(await devnet.fund(address, { amountTavi: (5n * TVO).toString(), coinbase: true })).transactionIds);
  }
  const payments: string[] = [];
  for (const whole of [100n, 101n, 102n]) {
    payments.push(...(await devnet.fund(address, { amountTavi: (whole * TVO).toString() })).transactionIds);
  }
  expect(mining).toHaveLength(24);
  expect(payments).toHaveLength(3);

  await expect(page.locator('.balance-amount')).toHaveText('303TVO', { timeout: 30_000 });
  await expect(page.getByText('+120 TVO pending')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Consolidate' })).toBeVisible();
  await refresh(page);
  const received = receivedList(page);
  await expect(received.getByRole('button', { name: /^all/ })).toHaveText('all27', { timeout: 30_000 });
  await expect(received.getByRole('button', { name: /^mining/ })).toHaveText('mining24');
  await expect(received.getByRole('button', { name: /^received/ })).toHaveText('received3');
  await expect(rows(received)).toHaveCount(10);
  // Newest first: the last payment heads the list.
  const newest = payments[2];
  await expect(rows(received).first()).toContainText('Received');
  await expect(rows(received).first()).toContainText(`${newest.slice(0, 8)}…${newest.slice(-6)} ↗`);
  await expect(rows(received).first()).toContainText('+102 TVO');
  await expect(rows(received).nth(3)).toContainText('Mining reward');
  await expect(rows(received).nth(3)).toContainText('+5 TVO');
  await saveScreens(page, 'overview-funded');
  await expectAccessible(page, 'overview of a funded wallet');

  // Pages: 27 entries make three; a filter change goes back to page 1.
  const pager = received.getByRole('navigation', { name: 'Received pages' });
  await pager.getByRole('button', { name: 'Page 3' }).click();
  await expect(rows(received)).toHaveCount(7);
  await expect(pager.getByRole('button', { name: 'Next page' })).toBeDisabled();
  await received.getByRole('button', { name: /^mining/ }).click();
  await expect(pager.getByRole('button', { name: 'Page 1' })).toHaveAttribute('aria-current', 'page');
  await expect(rows(received)).toHaveCount(10);
  await rows(received).first().waitFor();
  await expect(received.locator('.tx-kind', { hasText: 'Received' })).toHaveCount(0);
  const goTo = pager.getByRole('textbox', { name: 'Go to page, 1 to 3. Press Enter to go.' });
  await goTo.fill('9');
  await goTo.press('Enter');
  await expect(pager.getByRole('button', { name: 'Page 3' })).toHaveAttribute('aria-current', 'page');
  await expect(rows(received)).toHaveCount(4);
  await expect(goTo).toHaveValue('');
  // By keyboard: a chip and the pager answer Enter and Space.
  await received.getByRole('button', { name: /^received/ }).focus();
  await page.keyboard.press('Enter');
  await expect(rows(received)).toHaveCount(3);
  await expect(pager).toHaveCount(0);
  await received.getByRole('button', { name: /^all/ }).focus();
  await page.keyboard.press('Space');
  await pager.getByRole('button', { name: 'Next page' }).focus();
  await page.keyboard.press('Enter');
  await expect(pager.getByRole('button', { name: 'Page 2' })).toHaveAttribute('aria-current', 'page');

  // Search: the terms of a txid in order find it; out of order they do not.
  const search = received.getByRole('textbox', { name: 'Search id or label' });
  const wanted = payments[1];
  await search.fill(`${wanted.slice(0, 6).toUpperCase()} ${wanted.slice(-5)}`);
  await expect(received.getByText('1 match', { exact: true })).toBeVisible();
  await expect(rows(received)).toHaveCount(1);
  await expect(rows(received).first()).toContainText('+101 TVO');
  await saveScreens(page, 'overview-search');
  await expectAccessible(page, 'overview with a search');
  await search.fill(`${wanted.slice(-5)} ${wanted.slice(0, 6)}`);
  await expect(received.getByText('No received transaction matches that id or label.')).toBeVisible();
  await expect(received.getByText('no match', { exact: true })).toBeVisible();
  await received.getByRole('button', { name: 'Clear search' }).click();
  await expect(search).toBeFocused();
  await expect(rows(received)).toHaveCount(10);

  // Copy: the full id lands on the clipboard; "Copied ✓" for a moment.
  const copy = rows(received).first().getByRole('button', { name: /^Copy transaction ID/ });
  await copy.click();
  await expect(copy).toHaveText('Copied ✓');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(newest);
  await expect(copy).toHaveText('copy', { timeout: 3_000 });

  // The explorer page opens outside the app, once the user has seen where.
  await rows(received).first().getByRole('link').click();
  const question = page.getByRole('dialog', { name: 'Open link' });
  await expect(question.getByText(`Open ${devnet.webOrigin}/… in your browser?`)).toBeVisible();
  await expect(question.getByLabel('Whole address')).toHaveText(`${devnet.webOrigin}/tx/${newest}`);
  await expectAccessible(page, 'open link question');
  await saveScreens(page, 'overview-open-link', question);
  const [explorer] = await Promise.all([page.waitForEvent('popup'), question.getByRole('link', { name: 'Open' }).click()]);
  await expect(question).toHaveCount(0);
  await explorer.waitForLoadState();
  expect(explorer.url()).toBe(`${devnet.webOrigin}/tx/${newest}`);
  await explorer.close();
  expect(page.url()).toBe(server.url);
});

test('a payment shows in Sent with a copy button; an unreachable explorer keeps the received list', async ({
  page,
  server,
  devnet,
  context,
}) => {
  test.setTimeout(180_000);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openApp(page, server, devnet);
  const { receiveAddress: address } = await createWalletAndOpenHome(page);
  await devnet.fund(address, { amountTavi: (50n * TVO).toString() });
  await expect(page.locator('.balance-amount')).toHaveText('50TVO', { timeout: 30_000 });

  const status = (await (await fetch(`${devnet.webOrigin}/devnet/status`)).json()) as { miners: { payoutAddress: string }[] };
  const [txid] = await engineCall(page, 'engine.send', {
    destination: status.miners[0].payoutAddress,
    amount: (12n * TVO + 34_560_000n).toString(),
  });
  await refresh(page);
  const sent = sentList(page);
  await expect(rows(sent)).toHaveCount(1, { timeout: 30_000 });
  await expect(rows(sent).first()).toContainText('Outgoing');
  await expect(rows(sent).first()).toContainText('-12.3456 TVO');
  await expect(sent.getByRole('button', { name: /^all/ })).toHaveText('all1');
  await expect(sent.getByRole('button', { name: /^consolidation/ })).toBeDisabled();
  const idButton = sent.getByRole('button', { name: `${txid.slice(0, 8)}…${txid.slice(-6)}`, exact: true });
  await expect(idButton).toHaveAttribute('title', 'Copy transaction ID');
  await idButton.click();
  await expect(sent.getByText('Copied ✓')).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(txid);
  await saveScreens(page, 'overview-sent');
  await expectAccessible(page, 'overview with a payment sent');

  await setExplorerFault(devnet, 'http503');
  try {
    await refresh(page);
    await expect(page.getByRole('alert')).toHaveText('Explorer API unreachable — transaction history not updated.', {
      timeout: 30_000,
    });
    await expect(rows(receivedList(page))).toHaveCount(1);
    await expect(rows(sent)).toHaveCount(1);
    await saveScreens(page, 'overview-explorer-unreachable');
    await expectAccessible(page, 'overview with the explorer unreachable');
  } finally {
    await setExplorerFault(devnet, 'clear');
  }
  await refresh(page);
  await expect(page.getByRole('alert')).toHaveCount(0, { timeout: 30_000 });

  // Another wallet becomes active: its own, empty lists; back again, these.
  const first = (await engineCall(page, 'engine.getState')).accountId!;
  const phrase = await engineCall(page, 'engine.create');
  await engineCall(page, 'engine.addWallet', { password: TEST_PASSWORD, phrase, alias: 'Second' });
  await expect(receivedList(page).getByText('No incoming transactions on this address yet.')).toBeVisible({ timeout: 30_000 });
  await expect(sentList(page).getByText('No transactions yet.')).toBeVisible();
  await expect(page.locator('.balance-amount')).toHaveText('0TVO', { timeout: 30_000 });
  await engineCall(page, 'engine.selectWallet', { accountId: first });
  await expect(rows(receivedList(page))).toHaveCount(1, { timeout: 30_000 });
  await expect(rows(sentList(page))).toHaveCount(1);
});

test('a wallet that mines every block shows its holder reward as the devnet serves it', async ({ page, server, devnet }) => {
  test.setTimeout(180_000);
  await openApp(page, server, devnet);
  const { receiveAddress: address } = await createWalletAndOpenHome(page);
  await server.stop();

  // A devnet of its own pays every coinbase to this wallet.
  const mine = await startDevnet({ blockMs: 250, mineTo: address });
  const own = await startDevServer({ devnet: mine, dataDir: server.dataDir });
  try {
    await page.goto(own.url);
    await expect(page.getByText('Loading Tavro…')).toHaveCount(0, { timeout: 20_000 });
    await engineCall(page, 'engine.saveNodeSettings', { settings: { url: mine.rpcUrl, networkId: 'devnet' } });
    await page.reload();
    await page.getByLabel('Password').fill(TEST_PASSWORD);
    await page.getByRole('button', { name: 'Unlock' }).click();
    await waitForHome(page);

    const panel = page.getByRole('region', { name: 'Holder reward' });
    await expect(panel).toBeVisible({ timeout: 90_000 });
    await expect(panel.getByText('OF MINER CUT')).toBeVisible();
    const term = (label: RegExp) => panel.getByRole('term').filter({ hasText: label });
    await expect(term(/^Base entitlement/)).toBeVisible();
    await expect(term(/^Held \/ production/)).toBeVisible();
    await expect(term(/^Effective balance/)).toBeVisible();
    await expect(panel.getByText(/^(✓ Full miner reward|Next \d)/)).toBeVisible();
    await panel.scrollIntoViewIfNeeded();
    await saveScreens(page, 'overview-holder-reward');
    await expectAccessible(page, 'overview with the holder reward');
    await term(/^Base entitlement/).locator('.hint-text').hover();
    await expect(page.getByRole('tooltip', { name: /^Sum of the base, un-scaled miner cuts/ })).toBeVisible();
  } finally {
    await own.dispose();
    await mine.stop();
  }
});
