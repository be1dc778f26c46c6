import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeClient } from '../bridge/client';
import { PAYMENT_LINK_EVENT, usePaymentLink } from './payment-link';

afterEach(cleanup);

// A host whose pending links are handed out once each, as the window's are.
function host(links: string[]) {
  let asked = 0;
  const client = new BridgeClient({
    send: async (text) => {
      const { id, cmd } = JSON.parse(text) as { id: number; cmd: string };
      asked += cmd === 'take_payment_link' ? 1 : 0;
      return JSON.stringify({ id, ok: true, result: links.shift() ?? null });
    },
  });
  return { client, asked: () => asked };
}

// A window with (or without) the desktop's message handler.
function targetWindow(desktop: boolean): Window {
  const target = new EventTarget() as Window & { webkit?: unknown };
  if (desktop) target.webkit = { messageHandlers: { tavro: { postMessage: async () => null } } };
  return target;
}

async function settle() {
  await act(async () => {
    await new Promise((done) => setTimeout(done, 0));
  });
}

describe('payment links from the desktop', () => {
  it('takes the pending link once the wallet is open, and again whenever the host says one came', async () => {
    const { client, asked } = host(['tavro:qqfirst?amount=1']);
    const target = targetWindow(true);
    const seen: string[] = [];
    const onLink = (link: string) => seen.push(link);
    const { rerender } = renderHook(({ open }) => usePaymentLink(client, open, onLink, target), {
      initialProps: { open: false },
    });
    await settle();
    expect(asked()).toBe(0);
    rerender({ open: true });
    await settle();
    expect(seen).toEqual(['tavro:qqfirst?amount=1']);
    target.dispatchEvent(new Event(PAYMENT_LINK_EVENT));
    await settle();
    expect(seen).toHaveLength(1);
    expect(asked()).toBe(2);
    rerender({ open: false });
    target.dispatchEvent(new Event(PAYMENT_LINK_EVENT));
    await settle();
    expect(asked()).toBe(2);
  });

  it('asks nothing outside the desktop window', async () => {
    const { client, asked } = host(['tavro:qqfirst']);
    renderHook(() => usePaymentLink(client, true, () => undefined, targetWindow(false)));
    await settle();
    expect(asked()).toBe(0);
  });
});
