// A first start in the real window: create a wallet through every onboarding
// step (phrase backup, quiz, password) and reach home showing the receive
// address, all through WebKitGTK and the host's own bridge.

import { expect, test } from './fixtures';
import { WINDOW_PASSWORD as PASSWORD } from './unlocked-wallet';

test('create a wallet in the window and reach home with its receive address', async ({ wallet }) => {
  await wallet.click('Create a new wallet');
  await wallet.heading('Back up your recovery phrase');
  const words = await wallet.session.execute<string[]>(
    `return [...document.querySelectorAll('[aria-label="Recovery phrase"] li')]
       .map((item) => item.textContent.replace(/^\\s*\\d+\\.\\s*/, '').trim());`,
  );
  expect(words).toHaveLength(24);

  await wallet.click('I have written it down');
  await wallet.findByText('Enter the requested words to confirm you saved your phrase.', 'p');
  const positions = await wallet.session.execute<number[]>(
    `return [...document.querySelectorAll('label')]
       .map((label) => /^Word #(\\d+)$/.exec(label.textContent.trim()))
       .filter(Boolean)
       .map((match) => Number(match[1]));`,
  );
  expect(positions).toHaveLength(2);
  for (const position of positions) {
    // Typed with blanks and capitals, as a person might.
    await wallet.fill(`Word #${position}`, ` ${words[position - 1].toUpperCase()} `);
  }
  await wallet.click('Continue');

  await wallet.heading('Set a password');
  await wallet.fill('Password (min. 8 characters)', PASSWORD);
  await wallet.fill('Confirm password', PASSWORD);
  await wallet.click('Create wallet');

  const address = await wallet.waitFor(
    async () => (await wallet.engine<{ receiveAddress: string | null }>('engine.getState')).receiveAddress,
    'the receive address',
    30_000,
  );
  expect(address).toMatch(/^tavrodev:/);
  await wallet.findByText('SYNCED', '[role="status"] *');
  // The home screen shows the address the engine receives on.
  await wallet.waitFor(
    () =>
      wallet.session.execute<boolean>(
        `return document.body.innerText.replace(/\\s+/g, '').includes(arguments[0]);`,
        address,
      ),
    'the receive address on the home screen',
  );
});
