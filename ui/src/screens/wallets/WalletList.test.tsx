import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeProvider, type EngineState, type WalletSummary } from '../../bridge';
import { fakeEngine, type Handler } from '../send/fake-engine';
import { WalletList } from './WalletList';

afterEach(cleanup);

const wallet = (accountId: string, alias: string, balanceTavi: string | null, hasSeed = true): WalletSummary => ({
  accountId,
  prvKeyDataId: `key-${accountId}`,
  alias,
  receiveAddress: `tavrodev:q${accountId.repeat(20)}`,
  hasSeed,
  balanceTavi,
});

const WALLETS = [wallet('a', 'Main', '500000000'), wallet('b', 'Mining', '1234500000000'), wallet('c', 'Cold', null, false)];

const OPEN: Partial<EngineState> = {
  isOpen: true,
  accountId: 'a',
  wallets: WALLETS,
  walletCount: 3,
  hiddenWalletIds: [],
  balance: { mature: '700000000', pending: '0' },
  totalBalanceTavi: '1235200000000',
};

function mount(handlers: Record<string, Handler> = {}, state: Partial<EngineState> = OPEN) {
  const engine = fakeEngine(
    {
      'engine.refreshWalletTotals': () => null,
      'engine.listAccounts': () => [],
      ...handlers,
    },
    state,
  );
  const events: string[] = [];
  render(
    <BridgeProvider client={engine.client}>
      <WalletList
        notice={null}
        onDismissNotice={() => events.push('dismiss')}
        onCreate={() => events.push('create')}
        onImport={() => events.push('import')}
        onSwitched={() => events.push('switched')}
      />
    </BridgeProvider>,
  );
  return { engine, events };
}

const entries = () => within(screen.getByRole('list', { name: 'Wallets' })).getAllByRole('listitem');
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('WalletList', () => {
  it('reads the totals and funded addresses on opening and shows every wallet in order', async () => {
    const { engine } = mount();
    await act(async () => {});
    // The sections below read the wallet's labels and contacts.
    const commands = engine.calls.map((c) => c.cmd);
    expect(commands.filter((cmd) => cmd !== 'engine.labels' && cmd !== 'engine.contacts')).toEqual([
      'engine.refreshWalletTotals',
      'engine.listAccounts',
    ]);
    expect(engine.calls.find((c) => c.cmd === 'engine.listAccounts')?.args).toEqual({ count: 30 });
    expect(screen.getByText('12,352 TVO')).toBeTruthy();
    expect(screen.getByText('3 wallets')).toBeTruthy();
    const [main, mining, cold] = entries();
    expect(main.getAttribute('aria-current')).toBe('true');
    expect(within(main).getByText('active')).toBeTruthy();
    // The active wallet shows its live mature balance, the others their last totals.
    expect(within(main).getByText('7 TVO')).toBeTruthy();
    expect(within(mining).getByText('12,345 TVO')).toBeTruthy();
    expect(within(cold).getByText('—')).toBeTruthy();
    expect(within(cold).getByText('no phrase').getAttribute('title')).toBe(
      'No phrase stored for this wallet — reveal and per-wallet backup are unavailable.',
    );
    expect(within(main).queryByRole('button', { name: /Use this wallet/ })).toBeNull();
    expect(within(main).queryByRole('button', { name: /^remove/ })).toBeNull();
    expect(within(mining).getByRole('button', { name: 'remove Mining' })).toBeTruthy();
  });

  it('offers no removal with one wallet and counts it as "1 wallet"', () => {
    mount({}, { ...OPEN, wallets: [WALLETS[0]], walletCount: 1 });
    expect(screen.getByText('1 wallet')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^remove/ })).toBeNull();
  });

  it('switches one wallet at a time and closes on success', async () => {
    let answer: () => void = () => {};
    const { engine, events } = mount({
      'engine.selectWallet': () => new Promise<null>((resolve) => (answer = () => resolve(null))),
    });
    fireEvent.click(button('Use this wallet: Mining'));
    expect(button('Switching…').disabled).toBe(true);
    expect(button('Use this wallet: Cold').disabled).toBe(true);
    fireEvent.click(button('Use this wallet: Cold'));
    await act(async () => answer());
    expect(engine.calls.filter((c) => c.cmd === 'engine.selectWallet')).toEqual([
      { cmd: 'engine.selectWallet', args: { accountId: 'b' } },
    ]);
    expect(events).toEqual(['switched']);
  });

  it('stays open with the engine message when a switch is refused', async () => {
    const busy = 'A transaction or consolidation is in progress. Stop it before switching wallets.';
    const { events } = mount({
      'engine.selectWallet': () => {
        throw new Error(busy);
      },
    });
    await act(async () => fireEvent.click(button('Use this wallet: Mining')));
    expect(screen.getByRole('alert').textContent).toBe(busy);
    expect(button('Use this wallet: Mining').disabled).toBe(false);
    expect(events).toEqual([]);
  });

  it('renames with Enter, and Escape leaves the name as it was', async () => {
    const { engine } = mount({ 'engine.renameWallet': () => null });
    fireEvent.click(button('rename Mining'));
    const input = screen.getByLabelText('Wallet name') as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    expect(input.value).toBe('Mining');
    expect(input.maxLength).toBe(40);
    fireEvent.change(input, { target: { value: '  Payouts  ' } });
    await act(async () => fireEvent.keyDown(input, { key: 'Enter' }));
    expect(engine.calls.at(-1)).toEqual({ cmd: 'engine.renameWallet', args: { accountId: 'b', alias: '  Payouts  ' } });
    expect(screen.queryByLabelText('Wallet name')).toBeNull();

    fireEvent.click(button('rename Cold'));
    fireEvent.change(screen.getByLabelText('Wallet name'), { target: { value: 'never saved' } });
    let escapedToWindow = false;
    const onWindowKey = () => (escapedToWindow = true);
    window.addEventListener('keydown', onWindowKey);
    fireEvent.keyDown(screen.getByLabelText('Wallet name'), { key: 'Escape' });
    window.removeEventListener('keydown', onWindowKey);
    expect(escapedToWindow).toBe(false);
    expect(screen.queryByLabelText('Wallet name')).toBeNull();
    expect(document.activeElement).toBe(button('rename Cold'));
    expect(engine.calls.filter((c) => c.cmd === 'engine.renameWallet')).toHaveLength(1);
  });

  it('asks before removing, removes, and puts a removed wallet back', async () => {
    const { engine } = mount({
      'engine.hideWallet': ({ accountId }) => {
        engine.push({ ...OPEN, wallets: WALLETS.filter((w) => w.accountId !== accountId), hiddenWalletIds: ['b'] });
        return null;
      },
      'engine.hiddenWalletLabel': () => 'Mining',
      'engine.restoreWallet': () => {
        engine.push(OPEN);
        return null;
      },
    });
    fireEvent.click(button('remove Mining'));
    expect(screen.getByText(/Nothing is deleted: the recovery phrase/)).toBeTruthy();
    fireEvent.click(button('Cancel'));
    expect(screen.queryByText(/Nothing is deleted/)).toBeNull();
    expect(document.activeElement).toBe(button('remove Mining'));
    fireEvent.click(button('remove Mining'));
    await act(async () => fireEvent.click(button('Remove from list')));
    expect(entries()).toHaveLength(2);
    const removed = screen.getByRole('region', { name: 'Removed from this list (1)' });
    expect(within(removed).getByText('Mining')).toBeTruthy();
    await act(async () => fireEvent.click(within(removed).getByRole('button', { name: 'restore Mining' })));
    expect(entries().map((e) => within(e).getAllByText(/Main|Mining|Cold/)[0].textContent)).toEqual([
      'Main',
      'Mining',
      'Cold',
    ]);
    expect(screen.queryByRole('region', { name: /Removed from this list/ })).toBeNull();
    expect(engine.calls.at(-1)?.cmd).toBe('engine.refreshWalletTotals');
  });

  it.each([
    ['engine.hideWallet', 'remove Mining', 'Could not remove.'],
    ['engine.renameWallet', 'rename Mining', 'Could not rename.'],
  ])('falls back to its own text when %s fails without a message', async (cmd, opener, text) => {
    mount({
      [cmd]: () => {
        throw new Error('');
      },
    });
    fireEvent.click(button(opener));
    if (cmd === 'engine.hideWallet') await act(async () => fireEvent.click(button('Remove from list')));
    else await act(async () => fireEvent.keyDown(screen.getByLabelText('Wallet name'), { key: 'Enter' }));
    expect(screen.getByRole('alert').textContent).toBe(text);
  });
});
