import type { Page } from '@playwright/test';
import {
  createWalletAndOpenHome,
  expect,
  expectAccessible,
  fundAndWait,
  openApp,
  startDevServer,
  startDevnet,
  test,
} from './support';
import { TVO, chatAvailable, openChat, waitForMature, waitForMiners } from './chat-support';

// Answers a miner could send to freeze the window, served by the devnet: the
// chat keeps answering clicks while each arrives and is drawn, and each ends
// shown (formatted, or as plain text when too deep to format).

// The network's gateway carries at most 256 KiB of sealed answer (the
// devnet refuses to publish more), so the table and the flood of text are as
// long as it carries; the engine's own 256 KB cap is tested in C++.
const ROWS = 10_000;
const HOSTILE: { name: string; text: string; repeat: number; shows: string }[] = [
  { name: '3,200 nested list markers', text: '- ', repeat: 3_200, shows: '- - - -' },
  {
    name: `${ROWS.toLocaleString('en')} table rows`,
    text: `| n | row |\n|---|---|\n${Array.from({ length: ROWS }, (_, i) => `| ${i} | r${i} |`).join('\n')}`,
    repeat: 1,
    shows: `r${ROWS - 1}`,
  },
  { name: '240 KB of text', text: 'a flood of text ', repeat: 15_000, shows: 'a flood of text' },
  { name: 'a link inside a 500-deep quote', text: `${'> '.repeat(500)}[a link](https://example.org)`, repeat: 1, shows: '> > > >' },
];

/** Input delays (ms) of real clicks: from the browser's event time to the
 *  page running the handler, as a blocked page thread would stretch it. */
async function clickDelays(page: Page, selector: string, clicks: number): Promise<number[]> {
  await page.evaluate((target) => {
    const delays: number[] = [];
    (window as unknown as { clickDelays: number[] }).clickDelays = delays;
    document.querySelector(target)!.addEventListener('click', (event) => delays.push(performance.now() - event.timeStamp));
  }, selector);
  for (let i = 0; i < clicks; i += 1) {
    await page.click(selector);
    await page.waitForTimeout(40);
  }
  return page.evaluate(() => (window as unknown as { clickDelays: number[] }).clickDelays);
}

test('hostile answers from a miner leave the chat responsive', async ({ page }) => {
  test.setTimeout(300_000);
  const devnet = await startDevnet({ blockMs: 500 });
  const server = await startDevServer({ devnet });
  try {
    await openApp(page, server, devnet);
    const wallet = await createWalletAndOpenHome(page);
    test.skip(!(await chatAvailable(page)), 'the engine under test has no chat session');
    await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: (60n * TVO).toString() });
    await waitForMature(page, 60n);
    const chat = await openChat(page);
    await waitForMiners(chat.picker);

    const report: string[] = [];
    for (const [index, hostile] of HOSTILE.entries()) {
      await devnet.nextAnswer(hostile.text, hostile.repeat);
      await chat.box.fill(`Question ${index + 1}`);
      await chat.box.press('Enter');
      const answered = chat.log.locator('article.chat-message-answered');
      await expect(answered).toHaveCount(index + 1, { timeout: 120_000 });
      // Clicks while the answer is parsed and drawn.
      const delays = await clickDelays(page, '.chat-sealed', 5);
      report.push(`${hostile.name}: click delays ${delays.map((d) => d.toFixed(0)).join(', ')} ms`);
      // 200 ms is the aim; the margin is for a loaded test machine.
      expect(Math.max(...delays), hostile.name).toBeLessThan(1_000);
      await expect(answered.last().locator('.chat-answer')).toContainText(hostile.shows, { timeout: 30_000 });
      await expect(answered.last().locator('.md[aria-busy="true"]')).toHaveCount(0, { timeout: 30_000 });
    }
    test.info().annotations.push({ type: 'click delays', description: report.join('; ') });
    await expectAccessible(page, 'chat, hostile answers shown');
  } finally {
    await server.dispose();
    await devnet.stop();
  }
});
