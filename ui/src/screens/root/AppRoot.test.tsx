import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeClient, BridgeProvider } from '../bridge';
import { AppRoot } from './AppRoot';

type Handler = (args: Record<string, unknown>) => unknown;

/** A bridge whose engine answers from `handlers`; a handler that throws gives
 *  an error answer with the thrown message. Every request is recorded. */
function fakeBridge(handlers: Record<string, Handler>) {
  const requests: { cmd: string; args: Record<string, unknown> }[] = [];
  const client = new BridgeClient({
    async send(text) {
      const { id, cmd, args } = JSON.parse(text);
      requests.push({ cmd, args });
      const handler = handlers[cmd];
      try {
        if (!handler) throw new Error(`unexpected ${cmd}`);
        const result = await handler(args);
        return JSON.stringify({ id, ok: true, result });
      } catch (error) {
        return JSON.stringify({ id, ok: false, error: (error as Error).message });
      }
    },
  });
  return { client, requests };
}

const SETTINGS = { url: 'wss://node.example:23110', networkId: 'mainnet' };

function engine(overrides: Record<string, Handler> = {}) {
  return fakeBridge({
    'engine.init': () => null,
    'engine.loadNodeSettings': () => SETTINGS,
    'engine.setNode': () => null,
    'engine.exists': () => false,
    ...overrides,
  });
}

function renderRoot(client: BridgeClient) {
  return render(
    <BridgeProvider client={client}>
      <AppRoot />
    </BridgeProvider>,
  );
}

afterEach(cleanup);

describe('AppRoot start sequence', () => {
  it('shows the loading status until the engine has answered', async () => {
    let release = () => {};
    const { client } = engine({ 'engine.init': () => new Promise<null>((r) => (release = () => r(null))) });
    renderRoot(client);
    expect(screen.getByRole('status').textContent).toBe('Loading Tavro…');
    await act(async () => release());
    expect(await screen.findByRole('heading', { name: 'Welcome to Tavro Wallet' })).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('runs init, loads the node settings, sets that node, then asks for a wallet file', async () => {
    const { client, requests } = engine();
    renderRoot(client);
    await screen.findByRole('heading', { name: 'Welcome to Tavro Wallet' });
    expect(requests).toEqual([
      { cmd: 'engine.init', args: {} },
      { cmd: 'engine.loadNodeSettings', args: {} },
      { cmd: 'engine.setNode', args: { settings: SETTINGS } },
      { cmd: 'engine.exists', args: {} },
    ]);
  });

  it.each([
    [true, 'Unlock'],
    [false, 'Welcome to Tavro Wallet'],
  ])('goes on to the right screen when a wallet file exists: %s', async (exists, heading) => {
    const { client } = engine({ 'engine.exists': () => exists });
    renderRoot(client);
    expect(await screen.findByRole('heading', { name: heading })).toBeTruthy();
    expect(screen.getByText(/v1\.0\.3/)).toBeTruthy();
  });

  it.each(['engine.init', 'engine.loadNodeSettings', 'engine.setNode', 'engine.exists'])(
    'shows the error screen with the message when %s fails',
    async (failing) => {
      const { client, requests } = engine({
        [failing]: () => {
          throw new Error(`${failing} broke: timeout after 5000ms (status)`);
        },
      });
      renderRoot(client);
      const alert = await screen.findByRole('alert');
      expect(alert.querySelector('h1')?.textContent).toBe('Initialization failed');
      expect(alert.textContent).toContain(`${failing} broke: timeout after 5000ms (status)`);
      expect(requests.at(-1)?.cmd).toBe(failing);
      expect(screen.queryByRole('button')).toBeNull();
    },
  );

  it('falls back to "Failed to initialize." for a failure without a message', async () => {
    const { client } = engine({
      'engine.init': () => {
        throw new Error('');
      },
    });
    renderRoot(client);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('Initialization failedFailed to initialize.');
  });
});

describe('AppRoot settings overlay', () => {
  it('opens from the header and closes with Escape', async () => {
    const { client } = engine();
    renderRoot(client);
    const settings = await screen.findByRole('button', { name: 'Settings' });
    await act(async () => settings.click());
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy();
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
