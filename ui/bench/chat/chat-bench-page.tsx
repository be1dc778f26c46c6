// The chat screen alone in a page, fed by a bridge whose engine is this
// script: a benchmark pushes snapshots and times them to the painted frame.

import { createRoot } from 'react-dom/client';
import { BridgeClient, BridgeProvider } from '../../src/bridge';
import { AnswerMarkdown } from '../../src/screens/chat/AnswerMarkdown';
import { ChatScreen } from '../../src/screens/chat/ChatScreen';
import '../../src/styles.css';

const client = new BridgeClient({
  async send(text) {
    const { id } = JSON.parse(text) as { id: number };
    return JSON.stringify({ id, ok: true, result: null });
  },
});

/** Resolves once `selector` is in the page and the frame that shows it has
 *  been painted. */
async function painted(selector: string): Promise<void> {
  while (!document.querySelector(selector)) await new Promise((done) => setTimeout(done, 0));
  await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
}

// Tasks over 50 ms, as the browser reports them.
let longestTask = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
}).observe({ type: 'longtask', buffered: true });

const bench = {
  mountChat(snapshot: string) {
    client.receive(snapshot);
    createRoot(document.getElementById('root')!).render(
      <BridgeProvider client={client}>
        <ChatScreen onClose={() => undefined} />
      </BridgeProvider>,
    );
    return painted('.chat-layer');
  },
  /** ms from the arrival of `snapshot` to the painted `selector`. */
  async push(snapshot: string, selector: string): Promise<number> {
    const start = performance.now();
    client.receive(snapshot);
    await painted(selector);
    return performance.now() - start;
  },
  /** ms to format and paint all of `text` as an answer on its own (parsed
   *  and drawn to its last slice). */
  async renderAnswer(text: string): Promise<number> {
    const host = document.createElement('div');
    host.id = `answer-${Math.random().toString(36).slice(2)}`;
    document.body.append(host);
    const root = createRoot(host);
    const start = performance.now();
    root.render(
      <div className="bench-done">
        <AnswerMarkdown text={text} />
      </div>,
    );
    await painted(`#${host.id} .bench-done .md:not([aria-busy="true"])`);
    const elapsed = performance.now() - start;
    root.unmount();
    host.remove();
    return elapsed;
  },
  /** The longest task seen on the page's thread since the last call, ms. */
  longestTask(): number {
    const longest = longestTask;
    longestTask = 0;
    return longest;
  },
};

declare global {
  interface Window {
    chatBench: typeof bench;
  }
}
window.chatBench = bench;
