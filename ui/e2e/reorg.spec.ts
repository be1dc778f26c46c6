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
} from './support';

// The chain changes under a payment: a reorganisation lets a conflicting
// spend of the same coins win, and the overview shows the payment as not
// confirmed, its amount struck through and the balance back to the tavi;
// a new payment goes through.

const TVO = 100_000_000n;
const NOT_CONFIRMED = /Not confirmed: the network accepted another spend of the same coins instead/;

test('a payment beaten by a conflicting spend is shown as not confirmed', async ({ page }) => {
  test.setTimeout(180_000);
  // Blocks only when asked, so the reorganisation lands where the journey wants.
  const devnet = await startDevnet({ blockMs: 0 });
  const server = await startDevServer({ devnet });
  try {
    await openApp(page, server, devnet);
    const { receiveAddress } = await createWalletAndOpenHome(page);
    const status = (await (await fetch(`${devnet.webOrigin}/devnet/status`)).json()) as {
      miners: { payoutAddress: string }[];
    };
    const destination = status.miners[0].payoutAddress;
    await devnet.fund(receiveAddress, { amountTavi: (2n * TVO).toString(), count: 2 });
    await expect(page.locator('.balance-amount')).toHaveText('4TVO', { timeout: 30_000 });

    const [paid] = await engineCall(page, 'engine.send', { destination, amount: TVO.toString() });
    await devnet.mine(3);
    await expect(page.locator('.balance-amount')).not.toHaveText('4TVO', { timeout: 30_000 });
    // The other spend pays the coins back less the same fee of 0.3 TVO.
    await devnet.reorg(3, paid);
    await devnet.mine(1);

    const sent = page.getByRole('region', { name: 'Sent' });
    const row = sent.getByRole('listitem').filter({ hasText: NOT_CONFIRMED });
    await expect(async () => {
      await page.getByRole('button', { name: 'Refresh' }).click();
      await expect(row).toHaveCount(1, { timeout: 2_000 });
    }).toPass({ timeout: 60_000 });
    await expect(row.locator('del')).toHaveText('1 TVO');
    await expect(row.getByText('(not paid)')).toHaveCount(1);
    const balance = await engineCall(page, 'engine.getState');
    expect(BigInt(balance.balance.mature) + BigInt(balance.balance.pending)).toBe(4n * TVO - 30_000_000n);
    await saveScreens(page, 'overview-payment-not-confirmed', row);
    await expectAccessible(page, 'a payment not confirmed after a reorganisation');

    // A new payment from what the node now holds.
    const [again] = await engineCall(page, 'engine.send', { destination, amount: (TVO / 2n).toString() });
    await devnet.mine(1);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await expect(sent.getByRole('listitem')).toHaveCount(2, { timeout: 20_000 });
    await expect(sent.getByRole('listitem').filter({ hasText: NOT_CONFIRMED })).toHaveCount(1);
    expect(again).not.toBe(paid);
  } finally {
    await server.dispose();
    await devnet.stop();
  }
});
