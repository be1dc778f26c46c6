import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_TIME_LIMIT_MS, NO_ANSWER_IN_TIME } from './call-time-limits';
import { BridgeClient, type Transport } from './client';
import { INITIAL_ENGINE_STATE } from './engine-state';
import { BridgeError } from './errors';

/** A transport that records request texts and answers nothing by itself. */
function recordingTransport() {
  const sent: string[] = [];
  const transport: Transport = {
    send: (text) => {
      sent.push(text);
      return Promise.resolve(undefined);
    },
  };
  return { sent, transport };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('BridgeClient framing', () => {
  it('numbers each request and sends command and arguments as one JSON text', async () => {
    const { sent, transport } = recordingTransport();
    const client = new BridgeClient(transport);
    void client.call('engine.init');
    void client.call('save_escrow_cert', { cert: 'ab' });
    await flush();
    expect(sent.map((text) => JSON.parse(text))).toEqual([
      { id: 1, cmd: 'engine.init', args: {} },
      { id: 2, cmd: 'save_escrow_cert', args: { cert: 'ab' } },
    ]);
  });

  it('matches answers to requests by id, in any order', async () => {
    const { transport } = recordingTransport();
    const client = new BridgeClient(transport);
    const first = client.call('engine.exists');
    const second = client.call('engine.loadNodeSettings');
    client.receive('{"id":2,"ok":true,"result":{"url":"wss://x","networkId":"mainnet"}}');
    client.receive('{"id":1,"ok":true,"result":false}');
    await expect(first).resolves.toBe(false);
    await expect(second).resolves.toEqual({ url: 'wss://x', networkId: 'mainnet' });
  });

  it('takes the answer returned by the transport itself', async () => {
    const client = new BridgeClient({
      send: async (text) => JSON.stringify({ id: JSON.parse(text).id, ok: true, result: 'tavro' }),
    });
    await expect(client.call('engine.init')).resolves.toBe('tavro');
  });
});

describe('BridgeClient errors', () => {
  it.each([
    ['a message and kind, unchanged', '{"id":1,"ok":false,"error":"[sign] bad key","kind":"invalid_input"}', '[sign] bad key', 'invalid_input'],
    ['an empty message', '{"id":1,"ok":false,"error":"","kind":"wrong_password"}', '', 'wrong_password'],
    ['no message and no kind', '{"id":1,"ok":false}', '', 'internal'],
    ['a kind this page does not know', '{"id":1,"ok":false,"error":"x","kind":"cosmic_ray"}', 'x', 'internal'],
  ])('rejects an error answer with %s', async (_label, answer, message, kind) => {
    const client = new BridgeClient(recordingTransport().transport);
    const call = client.call('engine.open', { password: 'x' });
    client.receive(answer);
    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BridgeError);
    expect({ message: (error as BridgeError).message, kind: (error as BridgeError).kind }).toEqual({ message, kind });
  });

  it('rejects with the transport failure', async () => {
    const client = new BridgeClient({ send: () => Promise.reject('command not allowed: save_escrow_cert') });
    const error = await client.call('save_escrow_cert', { cert: 'x' }).catch((e: unknown) => e);
    expect(error).toEqual(new BridgeError('command not allowed: save_escrow_cert'));
    expect((error as BridgeError).kind).toBe('internal');
  });

  it('ignores malformed texts, unknown ids and answers without an id', async () => {
    const client = new BridgeClient(recordingTransport().transport);
    const call = client.call('engine.init');
    const settled = vi.fn();
    call.then(settled, settled);
    for (const text of ['not json', '[1,2]', 'null', '{"id":7,"ok":true}', '{"id":null,"ok":false,"error":"bad"}', '{"event":"state"}']) {
      client.receive(text);
    }
    await flush();
    expect(settled).not.toHaveBeenCalled();
    client.receive('{"id":1,"ok":true}');
    await expect(call).resolves.toBeNull();
  });

  it('fails every waiting request when the connection is lost', async () => {
    const client = new BridgeClient(recordingTransport().transport);
    const calls = [client.call('engine.init'), client.call('engine.exists')];
    client.failAll('gone');
    for (const call of calls) await expect(call).rejects.toThrowError('gone');
  });
});

describe('BridgeClient state pushes', () => {
  it('keeps the latest snapshot, members left out at their initial value, and tells subscribers until they leave', () => {
    const client = new BridgeClient(recordingTransport().transport);
    expect(client.state).toBeUndefined();
    const seen: unknown[] = [];
    const leave = client.subscribe((state) => seen.push(state.conn));
    client.receive('{"event":"state","state":{"conn":"connecting","synced":false}}');
    client.receive('{"event":"state","state":{"conn":"connected","synced":true}}');
    leave();
    client.receive('{"event":"state","state":{"conn":"disconnected"}}');
    expect(seen).toEqual(['connecting', 'connected']);
    expect(client.state).toEqual({ ...INITIAL_ENGINE_STATE, conn: 'disconnected' });
  });
});

describe('BridgeClient time limits', () => {
  afterEach(() => vi.useRealTimers());

  async function outcomeAfter(cmd: Parameters<BridgeClient['call']>[0], ms: number) {
    vi.useFakeTimers();
    const client = new BridgeClient(recordingTransport().transport);
    const settled = vi.fn();
    const call = (client.call as (cmd: string, args?: object) => Promise<unknown>)(cmd, {});
    call.then(
      () => settled('answered'),
      (error: BridgeError) => settled({ kind: error.kind, message: error.message }),
    );
    await vi.advanceTimersByTimeAsync(ms);
    return { client, settled };
  }

  it.each([
    ['a node read', 'engine.testConnection', DEFAULT_TIME_LIMIT_MS],
    ['locking', 'engine.lock', DEFAULT_TIME_LIMIT_MS],
    ['unlocking', 'engine.open', 120_000],
    ['switching wallets', 'engine.selectWallet', 120_000],
    ['a payment', 'engine.send', 180_000],
    ['a chat message', 'chat.send', 180_000],
    ['a consolidation', 'engine.consolidate', 4 * 3_600_000],
  ] as const)('gives up on %s after its own limit, with kind "timeout"', async (_what, cmd, limit) => {
    const { settled } = await outcomeAfter(cmd, limit - 1);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toHaveBeenCalledWith({ kind: 'timeout', message: NO_ANSWER_IN_TIME });
  });

  it('drops an answer that comes after the limit', async () => {
    const { client, settled } = await outcomeAfter('engine.lock', DEFAULT_TIME_LIMIT_MS);
    client.receive('{"id":1,"ok":true,"result":null}');
    await vi.advanceTimersByTimeAsync(0);
    expect(settled.mock.calls).toEqual([[{ kind: 'timeout', message: NO_ANSWER_IN_TIME }]]);
  });

  it('keeps no timer once answered, and never limits a file dialog', async () => {
    const { client, settled } = await outcomeAfter('engine.lock', 10);
    client.receive('{"id":1,"ok":true,"result":null}');
    await vi.advanceTimersByTimeAsync(0);
    expect(settled.mock.calls).toEqual([['answered']]);
    expect(vi.getTimerCount()).toBe(0);

    const dialog = await outcomeAfter('save_escrow_cert', 24 * 3_600_000);
    expect(dialog.settled).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});
