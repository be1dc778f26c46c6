import { expect, test } from '../e2e/support';
import { chatState, conversation, message } from '../src/screens/chat/chat-fixtures';
import { HUGE_TABLE, kept, longAnswer, nestedList, table } from './chat/answers';
import { loadChatPage } from './chat/load-chat-page';
import { summary, writeFigures, type Figure } from './figures';

// The chat's page side in Chromium, no engine needed: the time from the
// snapshot that carries a new answer to its painted Markdown, how long the
// answers a miner could send at worst take to format and paint whole, and
// the longest task each leaves on the page's thread (a task over 50 ms is
// reported by the browser; 0 means none was).

const SAMPLES = 15;

test('chat: snapshot with a new answer to painted Markdown; worst answers', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await loadChatPage(page);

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
  await page.evaluate(() => window.chatBench.longestTask());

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

  const pushBlock = await page.evaluate(() => window.chatBench.longestTask());

  // Hostile answers at most the size the chat keeps (the engine cuts longer
  // ones), and a 1 MB answer as a page could still be handed one.
  const worst: [string, string][] = [
    ['answer_20kb', answer],
    ['answer_1mb', 'word '.repeat(200_000)],
    ['table_5000_rows', HUGE_TABLE],
    ['table_100000_rows_kept', kept(table(100_000))],
    ['text_8mb_kept', kept('eight megabytes of text '.repeat(350_000))],
    ['list_nested_30', nestedList(30)],
    ['list_nested_500_plain', nestedList(500)],
    ['list_markers_3200_plain', `${'- '.repeat(3_200)}x`],
    ['quote_500_link_plain', `${'> '.repeat(500)}[a link](https://example.org)`],
    ['quote_nested_100000_plain', `${'> '.repeat(100_000)}deepest`],
  ];
  const figures: Figure[] = [...summary('chat_new_answer_20kb_to_paint', times)];
  let longest = pushBlock;
  figures.push({ name: 'chat_longest_block_new_answer_20kb', value: pushBlock, unit: 'ms' });
  for (const [name, text] of worst) {
    const ms = await page.evaluate((body) => window.chatBench.renderAnswer(body), text);
    const block = await page.evaluate(() => window.chatBench.longestTask());
    longest = Math.max(longest, block);
    figures.push({ name: `chat_render_${name}`, value: ms, unit: 'ms' });
    figures.push({ name: `chat_longest_block_${name}`, value: block, unit: 'ms' });
  }
  figures.push({ name: 'chat_longest_main_thread_block', value: longest, unit: 'ms' });
  writeFigures('chat-answer', figures);
  expect(figures.every((figure) => Number.isFinite(figure.value))).toBe(true);
});
