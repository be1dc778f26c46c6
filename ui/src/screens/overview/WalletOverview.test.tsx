import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BridgeClient, BridgeProvider, INITIAL_ENGINE_STATE, type EngineState } from '../../bridge';
import { WalletOverview } from './WalletOverview';

const TVO = 100_000_000n;
const OPEN: Partial<EngineState> = {
  isOpen: true,
  accountId: 'acct-1',
  networkId: 'devnet',
  receiveAddress: 'tavrodev:qqexample',
  conn: 'connected',
  synced: true,
  hasUtxoIndex: true,
  nodeDaa: '4200',
  balance: { mature: (12n * TVO).toString(), pending: '0' },
};

/** An engine that answers the overview's reads; the state is pushed by the
 *  test. */
function engine(received: unknown[] = [], sent: unknown[] = []) {
  const calls: string[] = [];
  const lists = { revision: 1, sent, received };
  const client = new BridgeClient({
    async send(text: string) {
      const { id, cmd } = JSON.parse(text);
      calls.push(cmd);
      const results: Record<string, unknown> = {
        'engine.overviewLists': lists,
        'engine.watchMarketTicker': 1,
        'engine.unwatchMarketTicker': null,
        'engine.webServiceOrigin': 'http://127.0.0.1:8080',
        'engine.holderReward': null,
        'engine.labels': { labels: [], notice: null },
        'engine.contacts': { contacts: [], notice: null },
      };
      return JSON.stringify({ id, ok: true, result: results[cmd] ?? null });
    },
  });
  const push = (state: Partial<EngineState>) =>
    act(() => client.receive(JSON.stringify({ event: 'state', state: { ...INITIAL_ENGINE_STATE, ...OPEN, ...state } })));
  return { client, push, calls, lists };
}

async function show(state: Partial<EngineState> = {}, received: unknown[] = []) {
  const made = engine(received);
  const { client, push } = made;
  push(state);
  const onOpen = vi.fn();
  render(
    <BridgeProvider client={client}>
      <WalletOverview onOpen={onOpen} />
    </BridgeProvider>,
  );
  await act(async () => {});
  return { ...made, onOpen };
}

afterEach(cleanup);

describe('WalletOverview', () => {
  it('opens the screens from a ready node; "Consolidate" needs a mature balance', async () => {
    const { onOpen, push } = await show();
    for (const [name, overlay] of [
      ['Send', 'send'],
      ['Receive', 'receive'],
      ['Ask the network · AI inference', 'chat'],
      ['Consolidate', 'consolidate'],
      ['Addresses', 'addresses'],
    ]) {
      fireEvent.click(screen.getByRole('button', { name }));
      expect(onOpen).toHaveBeenLastCalledWith(overlay);
    }
    expect(screen.getByText('connected · node synced')).toBeTruthy();
    expect(screen.getByText('DAA 4200')).toBeTruthy();
    push({ balance: { mature: '0', pending: '0' } });
    expect(screen.queryByRole('button', { name: 'Consolidate' })).toBeNull();
  });

  it.each([
    ['connected', false, 'Node is still syncing. Sending is disabled until it catches up.'],
    ['disconnected', false, 'Not connected. Sending is disabled.'],
  ] as const)('on a %s node (synced %s) disables sending and says why', async (conn, synced, warning) => {
    await show({ conn, synced });
    for (const name of ['Send', 'Ask the network · AI inference']) {
      const button = screen.getByRole('button', { name }) as HTMLButtonElement;
      expect(button.disabled).toBe(true);
      expect(button.title).toBe('Connect to a node first');
    }
    expect(screen.getByText(warning)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Consolidate' })).toBeNull();
    expect((screen.getByRole('button', { name: 'Receive' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('shows the --utxoindex box only for a connected node that said it has no index', async () => {
    const { push } = await show({ hasUtxoIndex: null });
    expect(screen.queryByText(/started without/)).toBeNull();
    push({ hasUtxoIndex: false });
    expect(screen.getByRole('note').textContent).toBe(
      '!This node was started without --utxoindex. A light wallet cannot read balances or UTXOs from it. Restart the node with --utxoindex (and --rpclisten-borsh) or point the wallet at a node that has it.',
    );
    push({ hasUtxoIndex: false, conn: 'disconnected' });
    expect(screen.queryByText(/started without/)).toBeNull();
  });

  it('shows a dash and "Loading…" while a wallet switch reads the new coins', async () => {
    await show({ switchingWallet: 'acct-2', balance: { mature: '0', pending: (3n * TVO).toString() } });
    expect(screen.getByText('—')).toBeTruthy();
    expect(screen.getByText("Reading this wallet's coins…")).toBeTruthy();
    expect(screen.queryByText(/pending/)).toBeNull();
    expect(screen.getAllByText('Loading…')).toHaveLength(2);
  });

  it('shows the fiat value, price and change, and the pending amount', async () => {
    await show({
      marketTicker: { lastPrice: '0.0123', priceInt: '123', priceScale: 4, changePercent: '-2.5' },
      balance: { mature: (12n * TVO).toString(), pending: (150_000_000n).toString() },
    });
    expect(screen.getByText('≈ $0.1476').title).toBe('NonKYC TVO/USDT last price, applied to the mature balance');
    expect(screen.getByText(/NonKYC · \$0\.0123 \/ TVO/)).toBeTruthy();
    expect(screen.getByText('▼ 2.5% 24h').className).toContain('tone-error');
    expect(screen.getByText('+1.5 TVO pending')).toBeTruthy();
  });

  it('hides the received type filter when the explorer never says which entries are mining rewards', async () => {
    const entries = [
      { txid: 'aa'.repeat(32), amountTavi: '500000000', daaScore: '10', isCoinbase: null },
      { txid: 'bb'.repeat(32), amountTavi: '500000000', daaScore: '0', isCoinbase: null },
    ];
    await show({}, entries);
    const list = screen.getByRole('region', { name: /^Received/ });
    expect(within(list).getAllByText('Received', { selector: '.tx-kind' })).toHaveLength(2);
    expect(within(list).queryByRole('group', { name: 'Filter by type' })).toBeNull();
    expect(within(list).getAllByText(/^DAA /)).toHaveLength(1);
    expect(within(list).getByRole('link', { name: /aaaaaaaa…aaaaaa ↗/ }).getAttribute('href')).toBe(
      `http://127.0.0.1:8080/tx/${'aa'.repeat(32)}`,
    );
  });

  it('watches the lists while shown, reads them when the engine says they moved, and asks it to refresh', async () => {
    const { push, calls, lists } = await show();
    expect(calls.filter((c) => c.includes('Overview') || c === 'engine.overviewLists')).toEqual([
      'engine.watchOverview',
      'engine.overviewLists',
    ]);
    lists.revision = 2;
    lists.sent = [{ id: 'cc'.repeat(32), type: 'outgoing', direction: 'out', amountTavi: '300000000', timestamp: 1, fromAddress: null }];
    push({ overview: { revision: 2, loading: true, loadedOnce: true, error: 'Could not load activity.' } });
    await act(async () => {});
    expect(within(screen.getByRole('region', { name: /^Sent/ })).getByText(/cccccccc…cccccc/)).toBeTruthy();
    expect(screen.getByText('Could not load activity.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Refresh/ }));
    expect(calls.at(-1)).toBe('engine.refreshOverview');
    cleanup();
    await act(async () => {});
    expect(calls).toContain('engine.unwatchOverview');
  });
});
