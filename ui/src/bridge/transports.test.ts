import { describe, expect, it } from 'vitest';
import { CONNECTION_LOST, NO_BRIDGE, connectBridge } from './transports';

/** Just enough of a WebSocket for the client: events, send and readyState. */
class FakeSocket extends EventTarget {
  readyState: number = WebSocket.CONNECTING;
  sent: string[] = [];
  constructor(readonly url: string) {
    super();
  }
  send(text: string) {
    this.sent.push(text);
  }
  open() {
    this.readyState = WebSocket.OPEN;
    this.dispatchEvent(new Event('open'));
  }
  message(data: string) {
    this.dispatchEvent(new MessageEvent('message', { data }));
  }
  close() {
    this.readyState = WebSocket.CLOSED;
    this.dispatchEvent(new Event('close'));
  }
}

function fakeWindow(href: string, extra: Partial<Window> = {}): Window {
  return { location: new URL(href), ...extra } as unknown as Window;
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('connectBridge in the desktop window', () => {
  it('sends through the message handler and takes pushes from the host', async () => {
    const posted: string[] = [];
    const target = fakeWindow('tavro://app/index.html', {
      webkit: {
        messageHandlers: {
          tavro: {
            postMessage: async (text: string) => {
              posted.push(text);
              return JSON.stringify({ id: JSON.parse(text).id, ok: true, result: true });
            },
          },
        },
      },
    });
    const client = connectBridge(target);
    await expect(client.call('save_escrow_cert', { cert: 'c' })).resolves.toBe(true);
    expect(JSON.parse(posted[0])).toEqual({ id: 1, cmd: 'save_escrow_cert', args: { cert: 'c' } });

    target.__tavroBridge!.receive('{"event":"state","state":{"initialized":true}}');
    expect(client.state?.initialized).toBe(true);
  });

  it('passes a rejected handler promise on as the error', async () => {
    const target = fakeWindow('tavro://app/index.html', {
      webkit: { messageHandlers: { tavro: { postMessage: () => Promise.reject(new Error('escrow cert is not 128 hex characters')) } } },
    });
    await expect(connectBridge(target).call('save_escrow_cert', { cert: 'c' })).rejects.toThrowError(
      'escrow cert is not 128 hex characters',
    );
  });
});

describe('connectBridge against the development server', () => {
  function connect(href: string) {
    const sockets: FakeSocket[] = [];
    const client = connectBridge(fakeWindow(href), (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket as unknown as WebSocket;
    });
    return { client, sockets };
  }

  it('connects to its own host with the token from the URL', () => {
    const { sockets } = connect('http://127.0.0.1:4321/?token=a%2Bb%20c');
    expect(sockets.map((s) => s.url)).toEqual(['ws://127.0.0.1:4321/bridge?token=a%2Bb%20c']);
  });

  it('holds requests until the socket opens and reads answers from frames', async () => {
    const { client, sockets } = connect('http://localhost:1420/?token=t');
    const call = client.call('engine.exists');
    await flush();
    expect(sockets[0].sent).toEqual([]);
    sockets[0].open();
    await flush();
    expect(JSON.parse(sockets[0].sent[0])).toEqual({ id: 1, cmd: 'engine.exists', args: {} });
    sockets[0].message('{"id":1,"ok":true,"result":true}');
    await expect(call).resolves.toBe(true);
  });

  it('fails waiting and later requests once the socket closes', async () => {
    const { client, sockets } = connect('http://localhost:1420/?token=t');
    sockets[0].open();
    const waiting = client.call('engine.init');
    await flush();
    sockets[0].close();
    await expect(waiting).rejects.toThrowError(CONNECTION_LOST);
    await expect(client.call('engine.exists')).rejects.toThrowError(CONNECTION_LOST);
  });

  it('fails when the socket never opens', async () => {
    const { client, sockets } = connect('http://localhost:1420/?token=t');
    const call = client.call('engine.init');
    sockets[0].close();
    await expect(call).rejects.toThrowError(CONNECTION_LOST);
  });
});

describe('connectBridge with neither', () => {
  it('rejects every call with a plain message', async () => {
    await expect(connectBridge(fakeWindow('http://localhost:1420/')).call('engine.init')).rejects.toThrowError(NO_BRIDGE);
  });
});
