import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { BridgeProvider } from '../../bridge';
import { fakeEngine, type Handler } from '../send/fake-engine';
import { EscrowPanel } from './EscrowPanel';

const ADDRESS = 'tavrodev:qz8k7m3ns4vv0d6w9f2pl5h6c0e8t7r2y3u4i5o6p7a8s9d0f1g2h3j4k';
const CERT = '5e'.repeat(64);
const KEY = '66aef947'.repeat(8);
const KEY_MESSAGE = 'The escrow key must be 64 hex characters — copy the line the miner prints at startup.';

let clipboard: string[];
beforeEach(() => {
  clipboard = [];
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { writeText: async (text: string) => void clipboard.push(text) },
  });
});
afterEach(cleanup);

function mount(handlers: Record<string, Handler> = {}) {
  const engine = fakeEngine(
    {
      'engine.signEscrowDelegation': ({ escrowKey }) => {
        const key = String(escrowKey).trim().toLowerCase();
        if (!/^[0-9a-f]{64}$/.test(key)) throw new Error(KEY_MESSAGE);
        return { cert: CERT, address: ADDRESS };
      },
      save_escrow_cert: () => true,
      ...handlers,
    },
    { isOpen: true, receiveAddress: ADDRESS },
  );
  render(
    <BridgeProvider client={engine.client}>
      <EscrowPanel />
    </BridgeProvider>,
  );
  return engine;
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const keyField = () => screen.getByLabelText('Escrow key printed by the miner (64 hex)') as HTMLInputElement;
const authorise = async (key: string) => {
  fireEvent.change(keyField(), { target: { value: key } });
  await act(async () => fireEvent.click(button('Authorise →')));
};

describe('EscrowPanel', () => {
  it('names the bound address and opens a focused, empty key field', () => {
    mount();
    expect(screen.getByText(new RegExp(`\\(${ADDRESS.slice(0, 14)}…${ADDRESS.slice(-6)}\\)\\.$`))).toBeTruthy();
    fireEvent.click(button('Authorise a miner'));
    expect(document.activeElement).toBe(keyField());
    expect(button('Authorise →').disabled).toBe(true);
    fireEvent.change(keyField(), { target: { value: '   ' } });
    expect(button('Authorise →').disabled).toBe(true);
  });

  it('signs a pasted key and offers the flag, Copy and the file', async () => {
    const engine = mount();
    fireEvent.click(button('Authorise a miner'));
    await authorise(`  ${KEY.toUpperCase()}\t `);
    expect(engine.calls.at(-1)?.args).toEqual({ escrowKey: `  ${KEY.toUpperCase()}\t ` });
    expect(screen.getByLabelText('Miner flag').textContent).toBe(`--escrow-cert ${CERT}`);
    expect(screen.getByText(`Mine to ${ADDRESS.slice(0, 14)}…${ADDRESS.slice(-6)} — the cert only verifies against it.`)).toBeTruthy();
    await act(async () => fireEvent.click(button('Copy')));
    expect(clipboard).toEqual([`--escrow-cert ${CERT}`]);
    expect(button('✓ copied')).toBeTruthy();
    await act(async () => fireEvent.click(button('Download escrow.cert')));
    expect(engine.calls.at(-1)).toEqual({ cmd: 'save_escrow_cert', args: { cert: CERT } });
    expect(button('✓ saved')).toBeTruthy();
    // A new signing clears both marks.
    await authorise(KEY);
    expect(button('Copy')).toBeTruthy();
    expect(button('Download escrow.cert')).toBeTruthy();
  });

  it.each([`0x${KEY}`, KEY.slice(1), `${KEY}a`, `${KEY.slice(2)} g`])('shows the engine refusal of %j', async (key) => {
    mount();
    fireEvent.click(button('Authorise a miner'));
    await authorise(key);
    expect(screen.getByRole('alert').textContent).toBe(KEY_MESSAGE);
    expect(screen.queryByLabelText('Miner flag')).toBeNull();
  });

  it('changes nothing when the save is cancelled, and keeps the flag when it fails', async () => {
    let answer: () => unknown = () => false;
    mount({ save_escrow_cert: () => answer() });
    fireEvent.click(button('Authorise a miner'));
    await authorise(KEY);
    await act(async () => fireEvent.click(button('Download escrow.cert')));
    expect(button('Download escrow.cert')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    answer = () => {
      throw new Error('Could not save escrow.cert.');
    };
    await act(async () => fireEvent.click(button('Download escrow.cert')));
    expect(screen.getByRole('alert').textContent).toBe('Could not save escrow.cert. Copy the flag instead.');
    expect(screen.getByLabelText('Miner flag').textContent).toBe(`--escrow-cert ${CERT}`);
  });

  it('falls back to its own text for a refusal without a message; Close forgets everything', async () => {
    mount({
      'engine.signEscrowDelegation': () => {
        throw new Error('');
      },
    });
    fireEvent.click(button('Authorise a miner'));
    await authorise(KEY);
    expect(screen.getByRole('alert').textContent).toBe('Could not sign the delegation.');
    fireEvent.click(button('Close miner authorisation'));
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(button('Authorise a miner'));
    expect(keyField().value).toBe('');
  });
});
