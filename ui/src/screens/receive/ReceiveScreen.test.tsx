import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { BridgeProvider, type EngineState } from '../../bridge';
import { fakeEngine, type Handler } from '../send/fake-engine';
import { OtherAddressesSection } from './OtherAddressesSection';
import { ReceiveScreen } from './ReceiveScreen';

// jsdom draws nothing; the QR code itself is tested on a recording canvas.
beforeAll(() => {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});
afterEach(cleanup);

const A1 = 'tavrodev:qqaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa111111';
const A2 = 'tavrodev:qqbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb222222';
const A3 = 'tavrodev:qqccccccccccccccccccccccccccccccccccccccccccccccccccccccccc333333';
const one: Partial<EngineState> = { receiveAddress: A1, receiveAddresses: [A1], canAddReceiveAddress: true };

function show(ui: JSX.Element, handlers: Record<string, Handler>, state: Partial<EngineState>) {
  const engine = fakeEngine(handlers, state);
  render(<BridgeProvider client={engine.client}>{ui}</BridgeProvider>);
  return engine;
}

describe('receive screen', () => {
  it('shows one address without a list, then a list of two with the new one active', async () => {
    const engine = show(<ReceiveScreen onClose={() => undefined} />, {
      'engine.newReceiveAddress': () => {
        engine.push({ receiveAddress: A2, receiveAddresses: [A1, A2], canAddReceiveAddress: true });
        return A2;
      },
    }, one);
    expect(screen.queryByText('Active address')).toBeNull();
    expect(screen.getByLabelText('Receive address').textContent).toBe(A1);
    expect(screen.getByRole('img', { name: `QR code of the address ${A1}` })).toBeTruthy();
    const button = screen.getByRole('button', { name: 'New address' });
    expect(button.title).toBe('Create another receive address (max 3)');
    fireEvent.click(button);
    await screen.findByText('Active address');
    const second = screen.getByRole('button', { name: /Address 2 ✓/ });
    expect(second.getAttribute('aria-pressed')).toBe('true');
    expect(within(second).getByText('tavrodev:q…222222')).toBeTruthy();
    expect(screen.getByLabelText('Receive address').textContent).toBe(A2);
  });

  it('makes a payment request for an amount and returns to the address', () => {
    show(<ReceiveScreen onClose={() => undefined} />, {}, one);
    fireEvent.click(screen.getByRole('button', { name: 'Request an amount' }));
    const amount = screen.getByLabelText('Amount (TVO)');
    expect(amount).toBe(document.activeElement);
    expect(screen.getByText('Enter an amount to make the request.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Copy request' })).toHaveProperty('disabled', true);
    fireEvent.change(amount, { target: { value: '2.5' } });
    fireEvent.change(screen.getByLabelText('Message (optional)'), { target: { value: 'Table & chairs' } });
    const uri = `${A1}?amount=2.5&message=Table%20%26%20chairs`;
    expect(screen.getByLabelText('Payment request').textContent).toBe(uri);
    expect(screen.getByRole('img', { name: `QR code of the payment request ${uri}` })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back to the address' }));
    expect(screen.getByLabelText('Receive address').textContent).toBe(A1);
    expect(screen.getByRole('button', { name: 'Request an amount' })).toBe(document.activeElement);
  });

  it('reads "Max reached" with three addresses and says why', () => {
    show(<ReceiveScreen onClose={() => undefined} />, {}, {
      receiveAddress: A3,
      receiveAddresses: [A1, A2, A3],
      canAddReceiveAddress: false,
    });
    const button = screen.getByRole('button', { name: 'Max reached' });
    expect(button).toHaveProperty('disabled', true);
    expect(button.title).toBe('Maximum of 3 addresses reached');
    expect(screen.getByText('This wallet keeps up to 3 addresses. Switch between them above.')).toBeTruthy();
  });

  it('shows the engine refusal of a new address, and a fall-back without a message', async () => {
    let message = 'A transaction or consolidation is in progress. Stop it before switching accounts.';
    show(<ReceiveScreen onClose={() => undefined} />, {
      'engine.newReceiveAddress': () => {
        throw new Error(message);
      },
    }, one);
    fireEvent.click(screen.getByRole('button', { name: 'New address' }));
    await screen.findByText(message);
    message = '';
    fireEvent.click(screen.getByRole('button', { name: 'New address' }));
    await screen.findByText('Could not derive a new address.');
  });

  it('switches the active address and ignores a refusal', async () => {
    const engine = show(<ReceiveScreen onClose={() => undefined} />, {
      'engine.selectReceiveAddress': ({ address }) => {
        if (address === A1) throw new Error('A transaction or consolidation is in progress.');
        engine.push({ receiveAddress: address as string, receiveAddresses: [A1, A2], canAddReceiveAddress: true });
      },
    }, { receiveAddress: A2, receiveAddresses: [A1, A2], canAddReceiveAddress: true });
    fireEvent.click(screen.getByRole('button', { name: /Address 1/ }));
    await waitFor(() => expect(engine.calls.some((c) => c.cmd === 'engine.selectReceiveAddress')).toBe(true));
    await act(async () => undefined);
    expect(screen.getByLabelText('Receive address').textContent).toBe(A2);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('copies the address and reads "Copied!" even when the clipboard refuses', async () => {
    vi.useFakeTimers();
    try {
      show(<ReceiveScreen onClose={() => undefined} />, {}, one);
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy address' })));
      expect(screen.getByRole('button', { name: 'Copied!' })).toBeTruthy();
      await act(async () => vi.advanceTimersByTime(1_500));
      expect(screen.getByRole('button', { name: 'Copy address' })).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });

  it('says "No address yet." without an active address', () => {
    show(<ReceiveScreen onClose={() => undefined} />, {}, {});
    expect(screen.getByText('No address yet.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Copy address' })).toBeNull();
  });
});

describe('other addresses', () => {
  const funded = [
    { address: A3, balanceTavi: '123456789012', kind: 'change' },
    { address: A2, balanceTavi: '500000000', kind: 'receive' },
    { address: A1, balanceTavi: '0', kind: 'receive' },
  ];

  it('lists funded addresses but the active one, and "Use" makes one active until reopened', async () => {
    let lists = 0;
    let active = A1;
    const engine = show(<OtherAddressesSection />, {
      'engine.listAccounts': ({ count }) => {
        lists += 1;
        expect(count).toBe(30);
        return funded.map((entry) => ({ ...entry, isActive: entry.address === active }));
      },
      'engine.useAccount': ({ address }) => {
        active = address as string;
        engine.push({ ...one, receiveAddress: address as string, activeWallet: wallet });
      },
    }, { ...one, activeWallet: null });
    const wallet = { accountId: 'x', prvKeyDataId: null, alias: 'Mining', receiveAddress: A1, hasSeed: true, balanceTavi: null };
    act(() => engine.push({ ...one, activeWallet: wallet }));
    const toggle = screen.getByRole('button', { name: '+ Other addresses in “Mining”' });
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(toggle);
    const rows = await screen.findAllByRole('listitem');
    expect(rows.map((row) => within(row).getByText(/^tavrodev:/).textContent)).toEqual([A3, A2]);
    expect(within(rows[0]).getByText('change')).toBeTruthy();
    expect(within(rows[0]).getByText('1,234.5678 TVO')).toBeTruthy();
    expect(within(rows[1]).queryByText('change')).toBeNull();

    fireEvent.click(within(rows[1]).getByRole('button', { name: `Use ${A2}` }));
    // A2 is active now; A1, its predecessor, stays out until the list is read again.
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(1));
    expect(lists).toBe(1);

    fireEvent.click(screen.getByRole('button', { name: '− Other addresses in “Mining”' }));
    fireEvent.click(screen.getByRole('button', { name: '+ Other addresses in “Mining”' }));
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(2));
    expect(lists).toBe(2);
    expect(screen.getAllByRole('listitem').map((row) => within(row).getByText(/^tavrodev:/).textContent)).toEqual([
      A3,
      A1,
    ]);
  });

  it('says so when no other address holds funds, also when the list cannot be read', async () => {
    show(<OtherAddressesSection />, {
      'engine.listAccounts': () => {
        throw new Error('channel closed');
      },
    }, one);
    fireEvent.click(screen.getByRole('button', { name: '+ Other addresses in this wallet' }));
    await screen.findByText('No other addresses hold funds in this wallet.');
  });
});
