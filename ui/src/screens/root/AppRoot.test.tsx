import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BridgeClient, BridgeProvider, INITIAL_ENGINE_STATE, type EngineState } from '../../bridge';
import { AppRoot, VERSION_NOTE } from './AppRoot';

type Handler = (args: Record<string, unknown>) => unknown;

/** A bridge whose engine answers from `handlers`; a handler that throws gives
 *  an error answer with the thrown message. Every request is recorded. */
function fakeBridge(handlers: Record<string, Handler>) {
  const requests: { cmd: string; args: Record<string, unknown> }[] = [];
  const client = new BridgeClient({
    async send(text: string) {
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
  const push = (state: Partial<EngineState>) => act(() => emit(client, state));
  return { client, requests, push };
}

/** A state snapshot as the engine pushes it after a change. */
function emit(client: BridgeClient, state: Partial<EngineState>) {
  client.receive(JSON.stringify({ event: 'state', state: { ...INITIAL_ENGINE_STATE, ...state } }));
}

const SETTINGS = { url: 'wss://node.example:23110', networkId: 'mainnet' };

/** The engine reports the wallet open after `engine.open` and closed after
 *  `engine.lock`, as the real one pushes its state. */
function engine(overrides: Record<string, Handler> = {}) {
  const bridge: { client?: BridgeClient } = {};
  const made = fakeBridge({
    'engine.init': () => null,
    'engine.loadNodeSettings': () => SETTINGS,
    'engine.setNode': () => null,
    'engine.exists': () => false,
    'engine.loadAutoLockMinutes': () => 5,
    'engine.open': ({ password }) => {
      if (password !== 'right password') throw new Error('Could not unlock wallet (wrong password?).');
      emit(bridge.client!, { isOpen: true });
      return null;
    },
    'engine.lock': () => {
      emit(bridge.client!, { isOpen: false });
      return null;
    },
    ...overrides,
  });
  bridge.client = made.client;
  return made;
}

function renderRoot(client: BridgeClient) {
  return render(
    <BridgeProvider client={client}>
      <AppRoot />
    </BridgeProvider>,
  );
}

/** From the unlock screen to home with the right password. */
async function unlock() {
  fireEvent.change(await screen.findByLabelText('Password'), { target: { value: 'right password' } });
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Unlock' })));
  await screen.findByRole('status', { name: 'Node connection' });
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('AppRoot start sequence', () => {
  it('shows the loading status until the engine has answered', async () => {
    let release = () => {};
    const { client } = engine({ 'engine.init': () => new Promise<null>((r) => (release = () => r(null))) });
    renderRoot(client);
    expect(screen.getByRole('status').textContent).toBe('Loading Tavro…');
    expect(screen.queryByRole('banner')).toBeNull();
    await act(async () => release());
    expect(await screen.findByRole('heading', { name: 'TAVRO WALLET' })).toBeTruthy();
  });

  it('runs init, loads the node settings, sets that node, then asks for a wallet file', async () => {
    const { client, requests } = engine();
    renderRoot(client);
    await screen.findByRole('heading', { name: 'TAVRO WALLET' });
    expect(requests.slice(0, 4)).toEqual([
      { cmd: 'engine.init', args: {} },
      { cmd: 'engine.loadNodeSettings', args: {} },
      { cmd: 'engine.setNode', args: { settings: SETTINGS } },
      { cmd: 'engine.exists', args: {} },
    ]);
  });

  it.each([
    [true, 'WELCOME BACK'],
    [false, 'TAVRO WALLET'],
  ])('goes on to the right screen when a wallet file exists: %s', async (exists, heading) => {
    const { client } = engine({ 'engine.exists': () => exists });
    renderRoot(client);
    expect(await screen.findByRole('heading', { name: heading })).toBeTruthy();
    expect(screen.getByRole('contentinfo').textContent).toMatch(new RegExp(` · ${VERSION_NOTE}$`));
    expect(screen.getAllByRole('button', { name: 'Settings' }).length).toBeGreaterThan(0);
    expect(screen.queryByRole('button', { name: 'Lock' })).toBeNull();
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
      expect(screen.queryByRole('banner')).toBeNull();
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

describe('AppRoot home and locking', () => {
  it('shows the badge, the network in the footer, and locks back to the unlock screen', async () => {
    const { client, requests, push } = engine({ 'engine.exists': () => true });
    renderRoot(client);
    await unlock();
    push({ isOpen: true, conn: 'connected', synced: true, networkId: 'devnet' });
    expect(screen.getByRole('status', { name: 'Node connection' }).textContent).toBe('SYNCED');
    expect(screen.getByRole('contentinfo').textContent).toMatch(new RegExp(` · ${VERSION_NOTE} · devnet$`));
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Lock' })[0]));
    expect(await screen.findByRole('heading', { name: 'WELCOME BACK' })).toBeTruthy();
    expect(requests.filter((r) => r.cmd === 'engine.lock')).toHaveLength(1);
  });

  it('keeps the wrong password and shows the engine message', async () => {
    const { client } = engine({ 'engine.exists': () => true });
    renderRoot(client);
    const field = (await screen.findByLabelText('Password')) as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'wrong password' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Unlock' })));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not unlock wallet (wrong password?).');
    expect(field.value).toBe('wrong password');
  });

  it('locks after the auto-lock minutes without input, never while a consolidation runs', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { client, requests, push } = engine({ 'engine.exists': () => true, 'engine.loadAutoLockMinutes': () => 1 });
    renderRoot(client);
    await unlock();
    const locks = () => requests.filter((r) => r.cmd === 'engine.lock').length;

    push({ isOpen: true, isConsolidating: true });
    await act(async () => vi.advanceTimersByTime(120_000));
    expect(locks()).toBe(0);

    push({ isOpen: true, isConsolidating: false });
    await act(async () => vi.advanceTimersByTime(59_000));
    act(() => void window.dispatchEvent(new Event('mousemove')));
    await act(async () => vi.advanceTimersByTime(59_000));
    expect(locks()).toBe(0);
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(locks()).toBe(1);
    expect(await screen.findByRole('heading', { name: 'WELCOME BACK' })).toBeTruthy();
  });
});

describe('AppRoot settings save', () => {
  /** Home with the settings dialog open, its network changed to `network`,
   *  saved; `answer` is the engine's, and may push a state. */
  async function saveFromHome(answer: (push: (state: Partial<EngineState>) => void) => unknown, network?: string) {
    const bridge: { client?: BridgeClient } = {};
    const made = engine({
      'engine.exists': () => true,
      'engine.saveSettings': () => answer((state) => emit(bridge.client!, state)),
    });
    bridge.client = made.client;
    renderRoot(made.client);
    await unlock();
    fireEvent.click(screen.getAllByRole('button', { name: 'Settings' })[0]);
    if (network) fireEvent.change(screen.getByLabelText('Network'), { target: { value: network } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save settings' })));
    return made;
  }

  it('hands both settings to the engine in one call and keeps the wallet open on the same node', async () => {
    const { requests } = await saveFromHome(() => ({ autoLockMinutes: 5, nodeChanged: false }));
    expect(requests.filter((r) => r.cmd.startsWith('engine.save'))).toEqual([
      { cmd: 'engine.saveSettings', args: { settings: SETTINGS, autoLockMinutes: 5 } },
    ]);
    expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();
    expect(screen.getByRole('status', { name: 'Node connection' })).toBeTruthy();
  });

  it('shows the unlock screen when the engine locks for a new node', async () => {
    const { requests } = await saveFromHome((push) => {
      push({ isOpen: false });
      return { autoLockMinutes: 5, nodeChanged: true };
    }, 'testnet-10');
    expect(requests.find((r) => r.cmd === 'engine.saveSettings')?.args.settings).toMatchObject({ networkId: 'testnet-10' });
    expect(await screen.findByRole('heading', { name: 'WELCOME BACK' })).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();
  });

  it('keeps the dialog open with the refusal', async () => {
    await saveFromHome(() => {
      throw new Error('Remote nodes require a secure connection.');
    });
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy();
    expect(screen.getByText('Remote nodes require a secure connection.')).toBeTruthy();
    expect(screen.getByRole('status', { name: 'Node connection' })).toBeTruthy();
  });
});
