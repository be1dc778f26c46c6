import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { expect, test } from '../e2e/support';
import { chatState, conversation, message } from '../src/screens/chat/chat-fixtures';
import { HUGE_TABLE, longAnswer, nestedList } from './chat/answers';
import { summary, writeFigures, type Figure } from './figures';

// The chat's page side in Chromium, no engine needed: the time from the
// snapshot that carries a new answer to its painted Markdown, and how long
// the answers a miner could send at worst take to format and paint.

const SAMPLES = 15;
const ROOT = fileURLToPath(new URL('..', import.meta.url));

async function bundle(): Promise<{ script: string; style: string }> {
  const outDir = mkdtempSync(join(tmpdir(), 'chat-bench-'));
  await build({
    root: ROOT,
    logLevel: 'error',
    configFile: false,
    define: { 'process.env.NODE_ENV': '"production"', __APP_VERSION__: '"bench"' },
    build: {
      outDir,
      lib: { entry: join(ROOT, 'bench/chat/chat-bench-page.tsx'), formats: ['iife'], name: 'chatBenchPage', fileName: () => 'page.js' },
      cssCodeSplit: false,
    },
  });
  const css = readdirSync(outDir).find((file) => file.endsWith('.css'))!;
  return { script: join(outDir, 'page.js'), style: readFileSync(join(outDir, css), 'utf8') };
}

test('chat: snapshot with a new answer to painted Markdown; worst answers', async ({ page }) => {
  const { script, style } = await bundle();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.setContent('<!doctype html><html><head></head><body><div id="root"></div></body></html>');
  await page.addStyleTag({ content: style });
  await page.addScriptTag({ path: script });

  const answer = longAnswer(20);
  const pending = message({ id: 'p0', status: 'pending', answer: null, answeredAt: null });
  const base = (messages: ReturnType<typeof message>[], over = {}) =>
    JSON.stringify({
      event: 'state',
      state: {
        balance: { mature: '1000000000', pending: '0' },
        nodeDaa: '5000',
        chat: chatState({ conversations: [conversation('c1', 'Bench', messages)], selectedId: 'c1', ...over }),
      },
    });
  await page.evaluate((snapshot) => window.chatBench.mountChat(snapshot), base([pending]));

  const times: number[] = [];
  for (let i = 0; i < SAMPLES; i += 1) {
    // Each sample: a new pending message, then its answer arriving.
    const id = `m${i}`;
    const waiting = message({ id, status: 'pending', answer: null, answeredAt: null });
    const done = message({ id, answer: `${answer}\n\nSample ${i}.` });
    await page.evaluate((snapshot) => window.chatBench.push(snapshot, '.chat-layer'), base([waiting]));
    times.push(
      await page.evaluate(
        ([snapshot, selector]) => window.chatBench.push(snapshot, selector),
        [base([done]), `.chat-message-answered table`] as const,
      ),
    );
  }

  const worst: [string, string][] = [
    ['answer_20kb', answer],
    ['answer_1mb', 'word '.repeat(200_000)],
    ['table_5000_rows', HUGE_TABLE],
    ['list_nested_30', nestedList(30)],
    ['list_nested_500_plain', nestedList(500)],
    ['quote_nested_100000_plain', `${'> '.repeat(100_000)}deepest`],
  ];
  const figures: Figure[] = [...summary('chat_new_answer_20kb_to_paint', times)];
  for (const [name, text] of worst) {
    const ms = await page.evaluate((body) => window.chatBench.renderAnswer(body), text);
    figures.push({ name: `chat_render_${name}`, value: ms, unit: 'ms' });
  }
  writeFigures('chat-answer', figures);
  expect(figures.every((figure) => Number.isFinite(figure.value))).toBe(true);
});
