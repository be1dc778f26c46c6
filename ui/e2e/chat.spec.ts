import {
  createWalletAndOpenHome,
  engineState,
  expect,
  expectAccessible,
  fundAndWait,
  openApp,
  saveScreens,
  startDevServer,
  startDevnet,
  test,
} from './support';
import { TVO, chatAvailable, chatParts, openChat, waitForMature, waitForMiners } from './chat-support';

// The chat against the devnet's simulated miners: every message is a paid,
// sealed request answered in Markdown (a list, a code block and a table).
// The journeys need an engine with the chat session; with an older one they
// are skipped, decided at run time.

const NO_SESSION = 'the engine under test has no chat session (chat.open is an unknown command)';

test.describe('chat', () => {
  test.describe.configure({ timeout: 240_000 });

  test('ask, wait, read the answer, follow up, start anew, delete, close and come back', async ({ page }) => {
    // Slow blocks: the answer takes a few polls, so the waiting clock shows.
    const devnet = await startDevnet({ blockMs: 4000 });
    const server = await startDevServer({ devnet });
    try {
      await openApp(page, server, devnet);
      const wallet = await createWalletAndOpenHome(page);
      test.skip(!(await chatAvailable(page)), NO_SESSION);
      await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: (50n * TVO).toString() });
      await waitForMature(page, 50n);

      const chat = await openChat(page);
      await expect(chat.dialog.getByText('ASK TAVRO')).toBeVisible();
      await expect(chat.sidebar.getByText('No conversation yet.')).toBeVisible();
      const options = await waitForMiners(chat.picker);
      expect(options).toHaveLength(5);
      await expect(chat.dialog.getByText(/ TVO per message$/)).toBeVisible();
      await expect(chat.send).toBeDisabled();
      await expectAccessible(page, 'chat, new conversation');
      await saveScreens(page, 'chat-new-conversation');

      // Enter sends; Shift+Enter only makes a new line.
      await chat.box.fill('Show me the chat tiers');
      await chat.box.press('Shift+Enter');
      await chat.box.pressSequentially('as a table');
      await expect(chat.box).toHaveValue('Show me the chat tiers\nas a table');
      await chat.box.press('Enter');
      await expect(chat.box).toHaveValue('');
      await expect(chat.log.getByText('Show me the chat tiers\nas a table')).toBeVisible();
      await expect(chat.log.getByText(/^Sealed to \d+ miners? of .+ · waiting for the answer… \d+ s$/)).toBeVisible({
        timeout: 30_000,
      });
      await expect(chat.sidebar.getByRole('button', { name: 'Show me the chat tiers as a table', exact: true })).toBeVisible();
      await expectAccessible(page, 'chat, waiting for an answer');
      await saveScreens(page, 'chat-pending');

      const first = chat.log.locator('article').first();
      await expect(first.locator('table')).toBeVisible({ timeout: 120_000 });
      await expect(first.locator('pre code')).toBeVisible();
      await expect(first.locator('.chat-meta')).toHaveText(/^.+ · [\d.]+ TVO · answered in \d+( min \d\d)? s · request [0-9a-f]{10}…/);
      const state = await engineState(page);
      const sent = state.chat!.selected!.messages[0];
      await expect(first.getByRole('link', { name: /^request / })).toHaveAttribute(
        'href',
        `${state.chat!.explorerBase.replace(/\/+$/, '')}/tx/${sent.id}`,
      );
      await expectAccessible(page, 'chat, answered');
      await saveScreens(page, 'chat-answered', first.locator('.chat-meta'));

      // A follow-up carries the first exchange as context.
      await chat.box.fill('And which one is the cheapest?');
      await chat.send.click();
      const second = chat.log.locator('article').nth(1);
      await expect(second.locator('.chat-meta')).toHaveText(/ · 1 earlier exchange as context · /, { timeout: 120_000 });
      await saveScreens(page, 'chat-follow-up', second.locator('.chat-meta'));

      // "+ New chat" clears the selection; the next message makes a second
      // conversation, which is then deleted at once.
      await chat.newChat.click();
      await expect(chat.dialog.getByText('ASK TAVRO')).toBeVisible();
      await expect(chat.box).toBeFocused();
      await chat.box.fill('A question to throw away');
      await chat.box.press('Enter');
      const throwaway = chat.sidebar.getByRole('button', { name: 'Delete conversation A question to throw away' });
      await expect(throwaway).toBeVisible({ timeout: 30_000 });
      await expect(throwaway).toHaveAttribute('title', 'Delete from this wallet');
      await throwaway.click();
      await expect(throwaway).toHaveCount(0);
      await expect(chat.newChat).toBeFocused();
      await expect(chat.sidebar.locator('.chat-entry')).toHaveCount(1);

      // Closed and opened again: the conversation is read back from the store.
      await chat.close.click();
      await expect(chat.dialog).toHaveCount(0);
      expect((await engineState(page)).chat).toBeNull();
      const again = await openChat(page);
      const kept = again.sidebar.getByRole('button', { name: 'Show me the chat tiers as a table', exact: true });
      await expect(kept).toBeVisible();
      await kept.click();
      await expect(again.log.locator('article')).toHaveCount(2);
      await expect(again.log.locator('table').first()).toBeVisible();
      await expectAccessible(page, 'chat, reopened');
    } finally {
      await server.dispose();
      await devnet.stop();
    }
  });

  test('web search "on" lists the sources under the answer', async ({ page, server, devnet }) => {
    await openApp(page, server, devnet);
    const wallet = await createWalletAndOpenHome(page);
    test.skip(!(await chatAvailable(page)), NO_SESSION);
    await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: (20n * TVO).toString() });
    await waitForMature(page, 20n);

    const chat = await openChat(page);
    await waitForMiners(chat.picker);
    const modes = chat.dialog.getByRole('group', { name: 'Web search' });
    await modes.getByRole('button', { name: 'on' }).click();
    await expect(modes.getByRole('button', { name: 'on' })).toHaveAttribute('aria-pressed', 'true');
    await expect(modes.getByRole('button', { name: 'on' })).toHaveAttribute('title', 'Searches the web for every message.');
    await chat.box.fill('What happened in the markets this week?');
    await chat.box.press('Enter');
    await expect(chat.log.getByText(/ · \d+ web sources? attached/)).toBeVisible({ timeout: 30_000 });
    const sources = chat.log.getByRole('list', { name: 'Web sources' });
    await expect(sources).toBeVisible({ timeout: 120_000 });
    await expect(sources.getByRole('listitem').first()).toHaveText(/^\[1\] \S/);
    await expect(sources.getByRole('link').first()).toHaveAttribute('href', /^https?:\/\//);
    await expectAccessible(page, 'chat, answer with web sources');
    await saveScreens(page, 'chat-web-sources', sources);

    // A source opens nothing until confirmed; Escape closes the question only.
    const source = sources.getByRole('link').first();
    const origin = new URL((await source.getAttribute('href'))!).origin;
    await source.click();
    const question = page.getByRole('dialog', { name: 'Open link' });
    await expect(question.getByText(/^Open .* in your browser\?$/)).toContainText(`Open ${origin}/`);
    await expectAccessible(page, 'chat, a source link asks first');
    await page.keyboard.press('Escape');
    await expect(question).toHaveCount(0);
    await expect(sources).toBeVisible();

    // The mode is stored: it is still "on" when the chat opens again.
    await chat.close.click();
    const again = await openChat(page);
    await expect(
      again.dialog.getByRole('group', { name: 'Web search' }).getByRole('button', { name: 'on' }),
    ).toHaveAttribute('aria-pressed', 'true');
  });

  test('a wallet with too little balance cannot send and says why', async ({ page, server, devnet }) => {
    await openApp(page, server, devnet);
    const wallet = await createWalletAndOpenHome(page);
    test.skip(!(await chatAvailable(page)), NO_SESSION);
    await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: (TVO / 2n).toString() });

    const chat = await openChat(page);
    await waitForMiners(chat.picker);
    await expect(chat.dialog.getByText(/^Balance too low: a message costs [\d.]+ TVO\.$/)).toBeVisible();
    await expect(chat.sidebar.locator('.chat-balance-low')).toHaveText(/^[\d.]+ TVO$/);
    await chat.box.fill('Will this go?');
    await expect(chat.send).toBeDisabled();
    await chat.box.press('Enter');
    await expect(chat.box).toHaveValue('Will this go?');
    expect((await engineState(page)).chat!.conversations).toEqual([]);
    await expectAccessible(page, 'chat, balance too low');
    await saveScreens(page, 'chat-balance-too-low');
  });

  test('the chat is keyboard-driven: picker, modes, send, close with Escape', async ({ page, server, devnet }) => {
    await openApp(page, server, devnet);
    const wallet = await createWalletAndOpenHome(page);
    test.skip(!(await chatAvailable(page)), NO_SESSION);
    await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: (20n * TVO).toString() });
    await waitForMature(page, 20n);

    const chat = await openChat(page);
    await waitForMiners(chat.picker);
    // Away from the automatic tier and back: the user's pick now holds.
    const automatic = await chat.picker.inputValue();
    const [away, back] = automatic === '0' ? ['ArrowDown', 'ArrowUp'] : ['ArrowUp', 'ArrowDown'];
    await chat.picker.focus();
    await page.keyboard.press(away);
    await expect(chat.picker).not.toHaveValue(automatic);
    await page.keyboard.press(back);
    await expect(chat.picker).toHaveValue(automatic);
    await expect.poll(async () => (await engineState(page)).chat!.tierPicked).toBe(true);
    await chat.box.focus();
    await page.keyboard.type('Hello from the keyboard');
    await page.keyboard.press('Enter');
    await expect(chatParts(chat.dialog).log.getByText('Hello from the keyboard')).toBeVisible({ timeout: 30_000 });
    await page.keyboard.press('Escape');
    await expect(chat.dialog).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Ask the network · AI inference' })).toBeFocused();
  });
});
