import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BridgeError, BridgeProvider, type NodeSettings } from '../../bridge';
import { NO_ANSWER_IN_TIME } from '../../bridge/call-time-limits';
import { fakeEngine, type Handler } from '../send/fake-engine';
import { NodeSettingsSection } from './NodeSettingsSection';

afterEach(cleanup);

const DEVNET: NodeSettings = { url: 'ws://127.0.0.1:23610', networkId: 'devnet' };

function open(
  handlers: Record<string, Handler> = {},
  current = DEVNET,
  minutes = 5,
  store: () => Promise<void> = async () => {},
) {
  const engine = fakeEngine(handlers);
  const saved: [NodeSettings, number][] = [];
  render(
    <BridgeProvider client={engine.client}>
      <NodeSettingsSection
        current={current}
        autoLockMinutes={minutes}
        onSave={(settings, autoLock) => {
          saved.push([settings, autoLock]);
          return store();
        }}
        onClose={() => {}}
      />
    </BridgeProvider>,
  );
  return { engine, saved };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });

describe('NodeSettingsSection', () => {
  it('starts from the stored url and hands over the edited node and minutes', () => {
    const { saved } = open({}, { url: 'wss://node.example:443', networkId: 'testnet-10' }, 90);
    expect(field('Node IP / host').value).toBe('node.example');
    expect(field('Port').value).toBe('443');
    expect((screen.getByLabelText('Secure (wss) — only if your node has TLS') as HTMLInputElement).checked).toBe(true);
    // A stored time-out that is none of the choices is listed by its number.
    expect((field('Auto-lock timeout') as unknown as HTMLSelectElement).value).toBe('90');
    type('Port', ' 23 210 ');
    fireEvent.change(field('Auto-lock timeout'), { target: { value: '0' } });
    fireEvent.click(button('Save settings'));
    expect(saved).toEqual([[{ url: 'wss://node.example:23210', networkId: 'testnet-10' }, 0]]);
  });

  it('refuses a remote node without wss, with the warning, and lets LOCALHOST through', () => {
    const { saved } = open();
    type('Node IP / host', '10.0.0.5');
    expect(screen.getByText(/Remote nodes require a secure connection/)).toBeTruthy();
    expect(button('Save settings').disabled).toBe(true);
    expect(button('Test connection').disabled).toBe(true);
    expect(screen.getByText('ws://10.0.0.5:23610')).toBeTruthy();
    type('Node IP / host', 'LOCALHOST');
    expect(screen.queryByText(/Remote nodes require/)).toBeNull();
    fireEvent.click(button('Save settings'));
    expect(saved[0][0].url).toBe('ws://LOCALHOST:23610');
  });

  it('says what is wrong with a host holding a scheme, and with a port out of range', () => {
    open();
    type('Node IP / host', 'ws://127.0.0.1');
    expect(screen.getByRole('alert').textContent).toMatch(/only the host name or IPv4 address/);
    type('Node IP / host', '127.0.0.1');
    type('Port', '65536');
    expect(screen.getByRole('alert').textContent).toBe('The port must be a number from 1 to 65535.');
    expect(button('Save settings').disabled).toBe(true);
  });

  it('fills a preset when a network is chosen and keeps the fields for simnet', () => {
    const { saved } = open();
    fireEvent.change(field('Network'), { target: { value: 'mainnet' } });
    expect(field('Node IP / host').value).toBe('node.tavro.network');
    expect(field('Port').value).toBe('23110');
    type('Node IP / host', '127.0.0.1');
    fireEvent.click(screen.getByLabelText('Secure (wss) — only if your node has TLS'));
    fireEvent.change(field('Network'), { target: { value: 'simnet' } });
    fireEvent.click(button('Save settings'));
    expect(saved).toEqual([[{ url: 'ws://127.0.0.1:23110', networkId: 'simnet' }, 5]]);
  });

  it('tests the typed node and shows the answer; a network choice clears it', async () => {
    let answer: (value: unknown) => void = () => {};
    const { engine } = open({
      'engine.testConnection': () => new Promise((resolve) => (answer = resolve)),
    });
    fireEvent.click(button('Test connection'));
    expect(button('Testing…').disabled).toBe(true);
    await act(async () =>
      answer({ ok: true, synced: true, daaScore: '42', version: '1.0', networkId: 'mainnet', utxoIndex: false }),
    );
    expect(screen.getByRole('status').textContent).toBe(
      '✓ Connected · synced · utxoindex OFF ⚠ · v1.0 · DAA 42 ⚠ node network is mainnet',
    );
    expect(engine.calls.at(-1)).toEqual({
      cmd: 'engine.testConnection',
      args: { url: 'ws://127.0.0.1:23610', networkId: 'devnet' },
    });
    fireEvent.change(field('Network'), { target: { value: 'simnet' } });
    expect(screen.getByRole('status').textContent).toBe('');
  });

  it.each([
    [() => ({ ok: false, error: 'connection refused' }), '✗ connection refused'],
    [
      () => {
        throw new Error('');
      },
      '✗ Test failed.',
    ],
  ])('shows a failed test in the error colour', async (handler, line) => {
    open({ 'engine.testConnection': handler });
    await act(async () => fireEvent.click(button('Test connection')));
    expect(screen.getByRole('status').textContent).toBe(line);
    expect(screen.getByRole('status').className).toContain('test-failed');
    expect(button('Save settings').disabled).toBe(false);
  });

  it('shows why a save failed and can be saved again', async () => {
    const failure = new BridgeError('Could not write to local storage.', 'storage');
    const { saved } = open({}, DEVNET, 5, () => Promise.reject(failure));
    await act(async () => fireEvent.click(button('Save settings')));
    expect(screen.getByRole('alert').textContent).toBe('Could not write to local storage.');
    expect(button('Save settings').disabled).toBe(false);
    await act(async () => fireEvent.click(button('Save settings')));
    expect(saved).toHaveLength(2);
  });

  it('ends "Testing…" when the engine never answers, and can test again', async () => {
    vi.useFakeTimers();
    try {
      open({ 'engine.testConnection': () => new Promise(() => {}) });
      fireEvent.click(button('Test connection'));
      expect(button('Testing…').disabled).toBe(true);
      await act(() => vi.advanceTimersByTimeAsync(30_000));
      expect(screen.getByRole('status').textContent).toBe(`✗ ${NO_ANSWER_IN_TIME}`);
      expect(button('Test connection').disabled).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});
