import type { Download, Page } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import {
  createWalletAndOpenHome,
  engineCall,
  engineState,
  expect,
  expectAccessible,
  openApp,
  saveScreens,
  test,
  type Devnet,
} from './support';
import { readCsv } from './support/csv';
import { TVO, walletOnOwnServer } from './send-support';

// The overview's CSV export against the real engine and devnet: 20 payments
// and 100 receipts read back with a strict RFC 4180 reader, the amounts
// matching what the balances did and each date the block's; one type by
// keyboard; an explorer that fails.

const HEADER = ['date_utc', 'type', 'direction', 'amount_tvo', 'fee_tvo', 'transaction_id', 'daa_score', 'label', 'address'];
const PAYMENT = TVO;
/** The receipts differ in their last digits, so a dropped or doubled row shows in the sum. */
const receipt = (i: number) => TVO + BigInt(i) * 1_234_567n;

const totalOf = (state: { balance: { mature: string; pending: string } }) =>
  BigInt(state.balance.mature) + BigInt(state.balance.pending);

/** "12.34567890" as tavi, exactly. */
function taviOfCell(text: string): bigint {
  expect(text).toMatch(/^[0-9]+\.[0-9]{8}$/);
  return BigInt(text.replace('.', ''));
}

async function exportCsv(page: Page, act: () => Promise<void>): Promise<{ download: Download; rows: string[][] }> {
  const downloading = page.waitForEvent('download');
  await act();
  const download = await downloading;
  const rows = readCsv(await readFile((await download.path())!, 'utf8'));
  expect(rows[0]).toEqual(HEADER);
  return { download, rows: rows.slice(1) };
}

async function payOut(page: Page, destination: string, payments: number): Promise<void> {
  for (let sent = 0; sent < payments; ) {
    try {
      await engineCall(page, 'engine.send', { destination, amount: PAYMENT.toString() });
      sent += 1;
    } catch {
      // A coin still spent by the last payment; the next block frees it.
      await page.waitForTimeout(250);
    }
  }
}

async function blockOf(devnet: Devnet, txid: string): Promise<{ timestamp_ms: number; daa_score: number }> {
  return (await (await fetch(`${devnet.webOrigin}/api/v1/transactions/${txid}`)).json()) as {
    timestamp_ms: number;
    daa_score: number;
  };
}

test('export 120 devnet transactions as CSV: read back, sums match the balances, dates are the blocks’', async ({
  page,
  server,
  devnet,
  browser,
}) => {
  test.setTimeout(360_000);
  const outside = await browser.newPage();
  const receiver = await walletOnOwnServer(outside, devnet);
  try {
    await openApp(page, server, devnet);
    const wallet = await createWalletAndOpenHome(page, { name: 'Mining rig, "north"' });

    // Coins to pay from, the payments, then 100 newer receipts: the explorer
    // lists an address's newest 100 transactions, payments included.
    for (let i = 0; i < 10; i += 1) await devnet.fund(wallet.receiveAddress, { amountTavi: (5n * TVO).toString() });
    await expect.poll(async () => BigInt((await engineState(page)).balance.mature), { timeout: 60_000 }).toBe(50n * TVO);
    await payOut(page, receiver.address, 20);
    await expect
      .poll(async () => totalOf(await engineState(outside)), { timeout: 60_000 })
      .toBe(20n * PAYMENT);
    const before = totalOf(await engineState(page));
    let received = 0n;
    for (let i = 0; i < 100; i += 1) {
      await devnet.fund(wallet.receiveAddress, { amountTavi: receipt(i).toString() });
      received += receipt(i);
    }
    await expect.poll(async () => totalOf(await engineState(page)) - before, { timeout: 60_000 }).toBe(received);

    const panel = page.getByRole('region', { name: 'Export history' });
    const status = panel.getByRole('status');
    const { download, rows } = await exportCsv(page, () =>
      panel.getByRole('button', { name: 'Export CSV' }).click(),
    );
    expect(download.suggestedFilename()).toMatch(/^tavro-history-mining-rig-north-\d{4}-\d{2}-\d{2}\.csv$/);
    await expect(status).toHaveText(`Saved “${download.suggestedFilename()}”: 120 transactions.`);
    await saveScreens(page, 'overview-history-export', panel);
    await expectAccessible(page, 'history export saved');

    expect(rows).toHaveLength(120);
    const ofType = (type: string) => rows.filter((row) => row[1] === type);
    const sum = (list: string[][]) => list.reduce((total, row) => total + taviOfCell(row[3]), 0n);
    expect(ofType('received').length + ofType('mining').length).toBe(100);
    expect(ofType('sent')).toHaveLength(20);
    expect(sum(ofType('received'))).toBe(received);
    expect(sum(ofType('sent'))).toBe(totalOf(await engineState(outside)));
    for (const row of rows) {
      expect(row[2]).toBe(row[1] === 'sent' ? 'out' : 'in');
      expect(row[4]).toBe('');
      expect(row[7]).toBe('');
      expect(row[8]).toBe(wallet.receiveAddress);
      const block = await blockOf(devnet, row[5]);
      expect(Date.parse(row[0])).toBe(block.timestamp_ms);
      expect(row[0]).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
      expect(row[6]).toBe(String(block.daa_score));
    }
    // Newest block first.
    const times = rows.map((row) => Date.parse(row[0]));
    expect([...times].sort((a, b) => b - a)).toEqual(times);

    // One type, by keyboard: the choice, then the button.
    await panel.getByLabel('Transactions').focus();
    await page.keyboard.press('End');
    await expect(panel.getByLabel('Transactions')).toHaveValue('consolidation');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await expect(panel.getByLabel('Transactions')).toHaveValue('sent');
    const sentOnly = await exportCsv(page, async () => {
      await page.keyboard.press('Tab');
      await expect(panel.getByRole('button', { name: 'Export CSV' })).toBeFocused();
      await page.keyboard.press('Enter');
    });
    expect(sentOnly.rows.map((row) => row[5]).sort()).toEqual(ofType('sent').map((row) => row[5]).sort());
    await expect(status).toHaveText(/: 20 transactions\.$/);

    // An explorer that fails: nothing is saved, and the line says why.
    await devnet.fault('http503', { durationMs: 20_000 });
    await panel.getByRole('button', { name: 'Export CSV' }).click();
    await expect(panel.getByRole('alert')).toHaveText(
      'Could not export the history: Explorer API unreachable — transaction history not updated.',
    );
    await expect(status).toHaveText('');
    await saveScreens(page, 'overview-history-export-failed', panel);
    await expectAccessible(page, 'history export failed');
    await devnet.fault('clear');
  } finally {
    await receiver.server.dispose();
    await outside.close();
  }
});
