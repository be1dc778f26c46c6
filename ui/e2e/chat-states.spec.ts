import type { Page } from '@playwright/test';
import { loadChatPage } from '../bench/chat/load-chat-page';
import { SENT_AT, chatState, conversation, message } from '../src/screens/chat/chat-fixtures';
import type { EngineState } from '../src/bridge';
import { expectAccessible, test } from './support';

// The chat screen's states drawn in Chromium from snapshots (no engine), at
// both window widths, checked for accessibility. The journeys (chat.spec.ts)
// check the same screen against the engine's chat session.

const messages = [
  message({
    id: 'a'.repeat(64),
    answer: '## Tiers\n\n| Tier | Cost |\n|---|---:|\n| 0 | 0.8 |\n\n```\ncode\n```\n\n- [x] sealed\n- [ ] read\n\n[dead](javascript:x)',
    sources: [{ title: 'Explorer', url: 'https://explorer.example/a' }],
  }),
  message({ id: 'c'.repeat(64), status: 'failed', answer: null, error: 'No miner answered in time.' }),
  message({ id: 'd'.repeat(64), status: 'pending', answer: null, answeredAt: null }),
  message({ id: 'b'.repeat(64), answer: 'A cut answer '.repeat(20), contextUsed: 1, looksCut: true }),
];
const conversations = [conversation('c1', 'Show me the chat tiers as a table', messages), conversation('c2', 'Fees', [])];

function snapshot(chat: Parameters<typeof chatState>[0], engine: Partial<EngineState> = {}): string {
  return JSON.stringify({
    event: 'state',
    state: { balance: { mature: '1250000000', pending: '0' }, nodeDaa: '5000', ...engine, chat: chatState({ conversations, ...chat }) },
  });
}

async function checkBothWidths(page: Page, state: string): Promise<void> {
  for (const width of [1280, 420]) {
    await page.setViewportSize({ width, height: 800 });
    await expectAccessible(page, `${state} at ${width} px`);
  }
}

test('chat states drawn from snapshots are accessible at both widths', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await loadChatPage(page);
  await page.evaluate((text) => window.chatBench.mountChat(text), snapshot({ selectedId: 'c1', tick: SENT_AT + 5000 }));
  await checkBothWidths(page, 'a conversation with every kind of message');

  const warnings = snapshot(
    { selectedId: null, errorLine: 'Web search skipped: busy', tier: 4, searching: true, privateActive: false, activationDaa: '9007199254740991' },
    { balance: { mature: '1', pending: '0' } },
  );
  await page.evaluate((text) => window.chatBench.push(text, '.chat-empty'), warnings);
  await checkBothWidths(page, 'a new conversation with every warning line');

  await page.evaluate((text) => window.chatBench.push(text, '.chat-key-error, .chat-warning'), snapshot({
    selectedId: null,
    address: null,
    keyError: 'No recovery phrase is stored for this wallet.',
    conversations: [],
  }));
  await checkBothWidths(page, 'no chat key, no history');

  const hostile = [
    message({ id: 'e'.repeat(64), answer: `${'> '.repeat(500)}[a link](https://example.org)` }),
    message({
      id: 'f'.repeat(64),
      answer: `${'| n | v |\n|---|---|\n'}${'| 1 | row |\n'.repeat(600)}\n*The wallet kept only the first 256 KB of this answer: the rest was too long to show.*`,
    }),
  ];
  await page.evaluate(
    (text) => window.chatBench.push(text, '.chat-message-answered .md:not([aria-busy="true"]) em'),
    snapshot({ conversations: [conversation('c3', 'Hostile', hostile)], selectedId: 'c3', conversationCount: 180 }),
  );
  await checkBothWidths(page, 'a deep answer as plain text, a cut answer, more conversations to show');
});
