import { expect, test } from './fixtures';
import { openUnlockedWallet } from './unlocked-wallet';

// The main chat road in the real window (WebKitGTK and the host's bridge): a
// funded wallet asks with Enter, waits, reads the Markdown answer (table and
// code block) with its meta line, closes and reopens the chat. Skipped, at
// run time, with an engine that has no chat session yet.

const TVO = 100_000_000n;
const ENTER = '\uE007';

// Blocks slow enough that the answer comes after the waiting clock shows.
test.use({ devnetArgs: ['--block-ms', '4000'] });

interface State {
  receiveAddress: string | null;
  balance: { mature: string };
  conn: string;
  synced: boolean;
  chat: { conversations: { title: string }[] } | null;
}

test('chat in the window: ask with Enter, read the answer, close and reopen', async ({ wallet, devnet }) => {
  test.setTimeout(300_000);
  const receiveAddress = await openUnlockedWallet(wallet);

  const available = await wallet.engine('chat.open').then(
    () => true,
    (error: Error) => !/unknown command/i.test(error.message),
  );
  test.skip(!available, 'the engine under test has no chat session (chat.open is an unknown command)');
  await wallet.engine('chat.close');

  await devnet.control('fund', { address: receiveAddress, amountTavi: (50n * TVO).toString(), count: 1 });
  await wallet.waitFor(
    async () => BigInt((await wallet.engine<State>('engine.getState')).balance.mature) >= 50n * TVO,
    'the funded balance',
    30_000,
  );

  await wallet.click('Ask the network · AI inference');
  await wallet.heading('Inference');
  await wallet.findByText('ASK TAVRO');
  await wallet.waitFor(
    () =>
      wallet.session.execute<boolean>(
        `return [...document.querySelectorAll('select option')].some((o) => / · \\d+ miners?$/.test(o.textContent));`,
      ),
    'a miner count in the model picker',
    30_000,
  );
  const box = await wallet.field('Message');
  await box.type('Show me the chat tiers');
  await box.type(ENTER);
  await wallet.waitFor(
    async () => (await box.property<string>('value')) === '',
    'the message box emptied after sending',
    30_000,
  );
  await wallet.waitFor(
    () =>
      wallet.session.execute<boolean>(
        `return [...document.querySelectorAll('.chat-pending')].some((p) => /waiting for the answer… \\d+ s$/.test(p.textContent));`,
      ),
    'the waiting clock',
    30_000,
  );
  await wallet.find('[role="log"] table');
  await wallet.waitFor(() => wallet.find('[role="log"] pre code'), 'the code block', 120_000);
  const meta = await (await wallet.find('.chat-meta')).text();
  expect(meta).toMatch(/ · [\d.]+ TVO · answered in \d+( min \d\d)? s · request [0-9a-f]{10}…/);
  await wallet.screenshot(test.info().outputPath('chat-answered-window.png'));

  await wallet.click('Close');
  await wallet.waitFor(async () => (await wallet.engine<State>('engine.getState')).chat === null, 'the chat closed');
  await wallet.click('Ask the network · AI inference');
  await (await wallet.button('Show me the chat tiers')).click();
  await wallet.find('[role="log"] table');
});
