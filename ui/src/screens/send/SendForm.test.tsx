import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeError, BridgeProvider, type EngineState } from '../../bridge';
import { fakeEngine, type Handler } from './fake-engine';
import { SendForm } from './SendForm';

afterEach(cleanup);

const DEST = 'tavrodev:qqdestination';
const TXID = 'c0ffee'.repeat(10) + 'abcd';
const funded: Partial<EngineState> = {
  conn: 'connected',
  synced: true,
  addressPrefix: 'tavrodev',
  balance: { mature: '5000000000', pending: '0' },
};

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

function open(handlers: Record<string, Handler> = {}, state = funded, initialText?: string) {
  const engine = fakeEngine(
    {
      'engine.validateAddress': ({ text }) => text === DEST,
      'engine.estimate': () => ({ feeTavi: '30000000', totalTavi: '2530000000' }),
      'engine.send': () => [TXID],
      ...handlers,
    },
    state,
  );
  let closed = 0;
  render(
    <BridgeProvider client={engine.client}>
      <SendForm initialText={initialText} onClose={() => (closed += 1)} />
    </BridgeProvider>,
  );
  return { engine, closed: () => closed };
}

function type(label: string, text: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value: text } });
}

async function estimate25() {
  type('Destination address', `  ${DEST}\n`);
  type('Amount (TVO)', '25');
  fireEvent.click(screen.getByRole('button', { name: 'Estimate fee' }));
  await screen.findByRole('button', { name: 'Confirm & send' });
}

describe('send screen', () => {
  it('goes from the form through the summary to the sent id', async () => {
    const { engine, closed } = open();
    expect(screen.getByLabelText('Destination address')).toBe(document.activeElement);
    await estimate25();
    expect(screen.getByText('25 TVO')).toBeTruthy();
    expect(screen.getByText('0.3 TVO')).toBeTruthy();
    expect(screen.getByText('25.3 TVO')).toBeTruthy();
    expect(screen.getByText('tavrodev:').tagName).toBe('MARK');
    fireEvent.click(screen.getByRole('button', { name: 'Confirm & send' }));
    await screen.findByText('Sent ✓');
    expect(screen.getByText('Transaction submitted:')).toBeTruthy();
    expect(screen.getByText(TXID)).toBeTruthy();
    const send = engine.calls.filter((c) => c.cmd === 'engine.send');
    expect(send).toEqual([{ cmd: 'engine.send', args: { destination: DEST, amount: '2500000000', priorityFee: '0', feeCap: '30000000' } }]);
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(closed()).toBe(1);
  });

  it('sends once however often "Confirm & send" is pressed', async () => {
    const sent = deferred<string[]>();
    const { engine } = open({ 'engine.send': () => sent.promise });
    await estimate25();
    const confirm = screen.getByRole('button', { name: 'Confirm & send' });
    fireEvent.click(confirm);
    fireEvent.click(confirm);
    fireEvent.dblClick(confirm);
    await screen.findByRole('button', { name: 'Sending…' });
    expect(screen.getByRole('button', { name: 'Back' })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: 'Sending…' }));
    await act(async () => sent.resolve([TXID]));
    await screen.findByText('Sent ✓');
    expect(engine.calls.filter((c) => c.cmd === 'engine.send')).toHaveLength(1);
  });

  it('returns to the form when the balance dropped after the estimate', async () => {
    const { engine } = open();
    await estimate25();
    act(() => engine.push({ ...funded, balance: { mature: '2000000000', pending: '0' } }));
    fireEvent.click(screen.getByRole('button', { name: 'Confirm & send' }));
    await screen.findByText('Amount now exceeds your available balance.');
    expect((screen.getByLabelText('Amount (TVO)') as HTMLInputElement).value).toBe('25');
    expect(engine.calls.some((c) => c.cmd === 'engine.send')).toBe(false);
  });

  it('stays on the summary when the node dropped, and sends nothing', async () => {
    const { engine } = open();
    await estimate25();
    act(() => engine.push({ ...funded, conn: 'disconnected', synced: false }));
    fireEvent.click(screen.getByRole('button', { name: 'Confirm & send' }));
    await screen.findByText('Not connected to a node.');
    expect(screen.getByRole('button', { name: 'Confirm & send' })).toBeTruthy();
    expect(engine.calls.some((c) => c.cmd === 'engine.send')).toBe(false);
  });

  it('words a refused send and lets the user go back with the fields kept', async () => {
    open({
      'engine.send': () => {
        throw new BridgeError('Connect to a synced node first.', 'not_synced');
      },
    });
    await estimate25();
    fireEvent.click(screen.getByRole('button', { name: 'Confirm & send' }));
    await screen.findByText('Not connected to a node.');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect((screen.getByLabelText('Destination address') as HTMLInputElement).value).toBe(DEST);
    expect(screen.queryByText('Not connected to a node.')).toBeNull();
  });

  it('shows the new quote when the fee rose, and sends it capped at the new fee once confirmed', async () => {
    const rose = 'The network fee is now 0.45 TVO, more than the 0.3 TVO you confirmed. Check the new fee and confirm again.';
    let quotes = 0;
    const { engine } = open({
      'engine.estimate': () => {
        quotes += 1;
        return quotes === 1
          ? { feeTavi: '30000000', totalTavi: '2530000000' }
          : { feeTavi: '45000000', totalTavi: '2545000000' };
      },
      'engine.send': ({ feeCap }) => {
        if (feeCap !== '45000000') throw new BridgeError(rose, 'fee_above_cap');
        return [TXID];
      },
    });
    await estimate25();
    fireEvent.click(screen.getByRole('button', { name: 'Confirm & send' }));
    await screen.findByText(rose);
    expect(screen.getByText('0.45 TVO')).toBeTruthy();
    expect(screen.getByText('25.45 TVO')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Confirm & send' }));
    await screen.findByText('Sent ✓');
    expect(engine.calls.filter((c) => c.cmd === 'engine.send').map((c) => c.args.feeCap)).toEqual(['30000000', '45000000']);
  });

  it('asks for a second confirmation of a priority fee above 10 % of the amount', async () => {
    const { engine } = open({ 'engine.estimate': () => ({ feeTavi: '330000000', totalTavi: '2830000000' }) });
    type('Destination address', DEST);
    type('Amount (TVO)', '25');
    type('Priority fee (TVO, optional)', '3');
    fireEvent.click(screen.getByRole('button', { name: 'Estimate fee' }));
    const confirm = await screen.findByRole('button', { name: 'Confirm & send' });
    expect(confirm).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByLabelText('Yes, pay a priority fee of 3 TVO.'));
    expect(confirm).toHaveProperty('disabled', false);
    fireEvent.click(confirm);
    await screen.findByText('Sent ✓');
    expect(engine.calls.filter((c) => c.cmd === 'engine.send')).toHaveLength(1);
  });

  it('previews the amount, checks the address live and fills in the maximum', async () => {
    open();
    type('Amount (TVO)', '1,234.5');
    expect(screen.getByText('= 1,234.5 TVO')).toBeTruthy();
    type('Amount (TVO)', '1,5');
    expect(screen.getByText('Use a dot for decimals (e.g. 12.5), not a comma.')).toBeTruthy();
    type('Destination address', 'tavro:qqother');
    await screen.findByText('Invalid address for the active network.');
    type('Destination address', DEST);
    await screen.findByText('Valid address ✓');
    fireEvent.click(screen.getByRole('button', { name: 'Available: 50 TVO' }));
    expect((screen.getByLabelText('Amount (TVO)') as HTMLInputElement).value).toBe('49.7');
  });

  it('shows the available line as plain text at or below the reserve', () => {
    open({}, { ...funded, balance: { mature: '30000000', pending: '0' } });
    expect(screen.getByText('Available: 0.3 TVO').tagName).toBe('P');
    expect(screen.queryByText(/click to send max/)).toBeNull();
  });

  it('warns and disables the estimate while the node is syncing', () => {
    open({}, { ...funded, synced: false });
    expect(screen.getByText('Node is still syncing. Sending is disabled until it catches up.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Estimate fee' })).toHaveProperty('disabled', true);
  });

  it('shows the estimate failure unchanged and stays on the form', async () => {
    open({
      'engine.estimate': () => {
        throw new Error('Amount exceeds your spendable balance.');
      },
    });
    type('Destination address', DEST);
    type('Amount (TVO)', '25');
    fireEvent.click(screen.getByRole('button', { name: 'Estimate fee' }));
    await screen.findByText('Amount exceeds your spendable balance.');
    await waitFor(() => expect(screen.getByRole('button', { name: 'Estimate fee' })).toHaveProperty('disabled', false));
  });

  it('fills the form from a pasted payment request, and the note follows to the summary', async () => {
    const { engine } = open({}, { ...funded, receiveAddress: 'tavrodev:qqmine' });
    type('Destination address', `tavrotest:qqdestination?amount=2`);
    expect(screen.getByText('This request is for another network (tavrotest:); this wallet is on tavrodev:.')).toBeTruthy();
    type('Destination address', `${DEST}?amount=12.5&message=Invoice%20%E2%84%96%2042`);
    expect((screen.getByLabelText('Destination address') as HTMLInputElement).value).toBe(DEST);
    expect((screen.getByLabelText('Amount (TVO)') as HTMLInputElement).value).toBe('12.5');
    expect(screen.getByText('Invoice № 42')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Estimate fee' }));
    await screen.findByRole('button', { name: 'Confirm & send' });
    expect(screen.getByText('Note').nextElementSibling?.textContent).toBe('Invoice № 42');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    // Typing another destination drops the request's note.
    type('Destination address', 'tavrodev:qqsomeoneelse');
    expect(screen.queryByText('Invoice № 42')).toBeNull();
    expect(engine.calls.some((c) => c.cmd === 'engine.send')).toBe(false);
  });

  it('opens filled from a payment link, or with the reason it was refused, and sends nothing by itself', () => {
    const mine = { ...funded, receiveAddress: 'tavrodev:qqmine' };
    const { engine } = open({}, mine, `${DEST}?amount=3&message=Rent`);
    expect((screen.getByLabelText('Destination address') as HTMLInputElement).value).toBe(DEST);
    expect((screen.getByLabelText('Amount (TVO)') as HTMLInputElement).value).toBe('3');
    expect(screen.getByText('Rent')).toBeTruthy();
    expect(engine.calls.some((c) => c.cmd === 'engine.send' || c.cmd === 'engine.estimate')).toBe(false);
    cleanup();
    open({}, mine, `${DEST}?amount=1e3`);
    expect(screen.getByText('The requested amount “1e3” is not a plain decimal number of TVO.')).toBeTruthy();
  });
});
