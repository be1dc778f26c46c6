import { mkdirSync, writeFileSync } from 'node:fs';
import { longAnswer } from '../bench/chat/answers';
import { expect, test } from './fixtures';
import { openUnlockedWallet } from './unlocked-wallet';

// The chat in the real window (WebKitGTK under Xvfb, the host's bridge): the
// time from the state push that carries a new 20 KB answer (scripted on the
// devnet) to the frame that shows its first table, and the longest gap
// between the page's frames meanwhile (a blocked page thread shows there).
// Figures go to bench-results/chat-window.json.

const TVO = 100_000_000n;
const ENTER = '\uE007';
const SAMPLES = Number(process.env.TAVRO_BENCH_RUNS ?? 7);

// Page side: times each push that brings one more answered message to that
// answer's first table in the page, then to the frame after it, and the
// longest frame gap.
const PROBE = `
  const bridge = window.__tavroBridge;
  const receive = bridge.receive;
  window.answerFigures = [];
  let answered = 0;
  let frameGap = 0;
  let last = performance.now();
  const tick = (now) => { frameGap = Math.max(frameGap, now - last); last = now; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  bridge.receive = (text) => {
    const count = text.split('"status":"answered"').length - 1;
    const start = performance.now();
    receive(text);
    if (count <= answered) return;
    answered = count;
    frameGap = 0;
    const shown = () => document.querySelectorAll('.chat-message-answered')[count - 1]?.querySelector('table');
    const wait = () => {
      if (!shown()) return setTimeout(wait, 0);
      const inPage = performance.now() - start;
      requestAnimationFrame(() => setTimeout(() => {
        const paint = performance.now() - start;
        setTimeout(() => window.answerFigures.push({ inPage, paint, frameGap }), 2000);
      }, 0));
    };
    wait();
  };`;

test('chat in the window: a new 20 KB answer to its painted table', async ({ wallet, devnet }) => {
  const receiveAddress = await openUnlockedWallet(wallet);
  await devnet.control('fund', { address: receiveAddress, amountTavi: (500n * TVO).toString(), count: 1 });
  await wallet.waitFor(
    async () => BigInt((await wallet.engine<{ balance: { mature: string } }>('engine.getState')).balance.mature) >= 500n * TVO,
    'the funded balance',
    30_000,
  );
  await wallet.click('Ask the network · AI inference');
  await wallet.heading('Inference');
  await wallet.waitFor(
    () => wallet.session.execute<boolean>(`return [...document.querySelectorAll('select option')].some((o) => / · \\d+ miners?$/.test(o.textContent));`),
    'a miner count in the model picker',
    30_000,
  );
  await wallet.session.execute(PROBE);
  const answer = longAnswer(20);
  const box = await wallet.field('Message');
  for (let i = 0; i < SAMPLES; i += 1) {
    await devnet.control('next-answer', { text: `${answer}\n\nSample ${i}.` });
    await box.type(`Question ${i}`);
    await box.type(ENTER);
    await wallet.waitFor(
      () => wallet.session.execute<boolean>(`return window.answerFigures.length > ${i};`),
      `answer ${i} painted`,
      120_000,
    );
  }
  const figures = await wallet.session.execute<{ inPage: number; paint: number; frameGap: number }[]>('return window.answerFigures;');
  const sorted = (values: number[]) => [...values].sort((a, b) => a - b);
  const paint = sorted(figures.map((f) => f.paint));
  const inPage = sorted(figures.map((f) => f.inPage));
  const at = (values: number[], share: number) => values[Math.min(values.length - 1, Math.floor(values.length * share))];
  const gaps = figures.map((f) => f.frameGap);
  const results = [
    { name: 'window_chat_new_answer_20kb_to_paint_median', value: at(paint, 0.5), unit: 'ms' },
    { name: 'window_chat_new_answer_20kb_to_paint_p95', value: at(paint, 0.95), unit: 'ms' },
    { name: 'window_chat_new_answer_20kb_to_paint_max', value: paint.at(-1)!, unit: 'ms' },
    { name: 'window_chat_new_answer_20kb_in_page_median', value: at(inPage, 0.5), unit: 'ms' },
    { name: 'window_chat_longest_frame_gap_new_answer_20kb', value: Math.max(...gaps), unit: 'ms' },
  ];
  const dir = new URL('./bench-results/', import.meta.url);
  mkdirSync(dir, { recursive: true });
  writeFileSync(new URL('chat-window.json', dir), JSON.stringify(results, null, 2));
  expect(figures).toHaveLength(SAMPLES);
});
