// The two ways the page reaches the native side, chosen at run time: the
// desktop window's message handler, or the development server's WebSocket.

import { BridgeClient, type Transport } from './client';

interface WebKitHandler {
  postMessage(text: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { tavro?: WebKitHandler } };
    __tavroBridge?: { receive(text: string): void };
  }
}

/** The desktop window: answers are the handler's reply; pushes arrive through
 *  `window.__tavroBridge.receive`, which the host calls. */
export function webKitClient(handler: WebKitHandler, target: Window): BridgeClient {
  const transport: Transport = {
    async send(text) {
      const reply = await handler.postMessage(text);
      return typeof reply === 'string' ? reply : undefined;
    },
  };
  const client = new BridgeClient(transport);
  target.__tavroBridge = { receive: (text) => client.receive(text) };
  return client;
}

export const CONNECTION_LOST = 'Lost the connection to the wallet engine.';

/** The development server: one WebSocket carrying the same texts both ways.
 *  Requests made before it opens wait for it. */
export function webSocketClient(url: string, open: (url: string) => WebSocket): BridgeClient {
  const socket = open(url);
  const ready = new Promise<void>((resolve, reject) => {
    socket.addEventListener('open', () => resolve());
    socket.addEventListener('close', () => reject(new Error(CONNECTION_LOST)));
  });
  ready.catch(() => undefined);
  const client = new BridgeClient({
    async send(text) {
      await ready;
      if (socket.readyState !== WebSocket.OPEN) throw new Error(CONNECTION_LOST);
      socket.send(text);
      return undefined;
    },
  });
  socket.addEventListener('message', (event: MessageEvent) => {
    if (typeof event.data === 'string') client.receive(event.data);
  });
  socket.addEventListener('close', () => client.failAll(CONNECTION_LOST));
  return client;
}

export const NO_BRIDGE = 'No connection to the wallet engine: open the page in Tavro Wallet.';

/** Picks the transport for this page: the window's handler when present,
 *  else the development server named by the page's own URL and `?token=`. */
export function connectBridge(
  target: Window,
  open: (url: string) => WebSocket = (url) => new WebSocket(url),
): BridgeClient {
  const handler = target.webkit?.messageHandlers?.tavro;
  if (handler) return webKitClient(handler, target);
  const token = new URLSearchParams(target.location.search).get('token');
  if (token !== null && target.location.protocol.startsWith('http')) {
    const url = `ws://${target.location.host}/bridge?token=${encodeURIComponent(token)}`;
    return webSocketClient(url, open);
  }
  return new BridgeClient({
    send: () => Promise.reject(new Error(NO_BRIDGE)),
  });
}
