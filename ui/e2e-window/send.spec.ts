import { expect, test } from './fixtures';
import { openUnlockedWallet } from './unlocked-wallet';

// The road of a payment in the real window (WebKitGTK and the host's own
// bridge): estimate, confirm pressed twice in a row, one transaction sent.

const TVO = 100_000_000n;

interface State {
  receiveAddress: string | null;
  balance: { mature: string };
  conn: string;
  synced: boolean;
}

test('send 25 TVO in the window: estimate, confirm pressed twice, one payment done', async ({ wallet, devnet }) => {
  const receiveAddress = await openUnlockedWallet(wallet);

  await devnet.control('fund', { address: receiveAddress, amountTavi: (100n * TVO).toString(), count: 1 });
  await wallet.waitFor(
    async () => BigInt((await wallet.engine<State>('engine.getState')).balance.mature) >= 100n * TVO,
    'the funded balance',
    30_000,
  );
  const status = (await (await fetch(`${devnet.webUrl}/devnet/status`)).json()) as {
    miners: { payoutAddress: string }[];
  };
  const destination = status.miners[0].payoutAddress;

  await wallet.click('Send');
  await wallet.heading('Send TVO');
  await wallet.fill('Destination address', destination);
  await wallet.findByText('Valid address ✓');
  await wallet.fill('Amount (TVO)', '25');
  await wallet.findByText('= 25.0 TVO');
  await wallet.click('Estimate fee');
  await wallet.findByText('25.3 TVO', 'dd');
  // Two presses before the page can redraw.
  await (await wallet.button('Confirm & send')).click();
  await wallet.session.execute(
    `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Confirm & send' || b.textContent.trim() === 'Sending…')?.click();`,
  );
  await wallet.waitFor(() => wallet.findByText('Sent ✓'), '"Sent ✓"', 60_000);
  const txid = await wallet.session.execute<string>(
    `return document.querySelector('[aria-label="Transaction id"]')?.textContent ?? '';`,
  );
  expect(txid).toMatch(/^[0-9a-f]{64}$/);
  const history = await wallet.engine<{ id: string; type: string; amountTavi: string }[]>('engine.history', {});
  expect(history.filter((entry) => entry.type === 'outgoing').map((entry) => [entry.id, entry.amountTavi])).toEqual([
    [txid, (25n * TVO).toString()],
  ]);
  await wallet.click('Done');
  await wallet.findByText('-25 TVO');
});
