// A first start in the real window: create a wallet through every onboarding
// step (phrase backup, quiz, password) and reach home showing the receive
// address, all through WebKitGTK and the host's own bridge. On the way the
// phrase is copied to the desktop clipboard (and taken off again by the
// host) and saved as a file only its owner can read, as is the encrypted
// backup exported from the settings.

import { statSync } from 'node:fs';
import { join } from 'node:path';
import { clipboardText, hostProcesses } from './desktop';
import { expect, test } from './fixtures';
import { WINDOW_PASSWORD as PASSWORD } from './unlocked-wallet';

/** The shortened time a copied phrase stays on the clipboard here. */
const CLIPBOARD_MS = 3_000;
test.use({ windowArgs: ['--secret-clipboard-ms', String(CLIPBOARD_MS)] });

test('create a wallet in the window and reach home with its receive address', async ({ wallet }) => {
  await wallet.click('Create a new wallet');
  await wallet.heading('Back up your recovery phrase');
  // The words come from the engine a moment after the heading.
  let words: string[] = [];
  await wallet.waitFor(async () => {
    words = await wallet.session.execute<string[]>(
      `return [...document.querySelectorAll('[aria-label="Recovery phrase"] li')]
         .map((item) => item.textContent.replace(/^\\s*\\d+\\.\\s*/, '').trim());`,
    );
    return words.length === 24;
  }, 'the 24 words of the phrase', 10_000);
  expect(words).toHaveLength(24);

  // Copy: on the desktop clipboard at once, gone after the clear time.
  const [host] = hostProcesses(wallet.home);
  await wallet.click('Copy');
  await wallet.button('Copied ✓');
  await wallet.findByText('Copied the phrase plus a numbered list — clipboard auto-clears in ~60s.', 'p');
  const copied = await clipboardText(host);
  expect(copied.split('\n')).toEqual([words.join(' '), '', ...words.map((w, i) => `${String(i + 1).padStart(2)}. ${w}`)]);
  await wallet.waitFor(async () => (await clipboardText(host)) === '', 'the phrase to leave the clipboard', CLIPBOARD_MS + 5_000);

  // Download: a file in the downloads folder that only its owner can read.
  await wallet.click('Download .txt');
  await wallet.button('Saved ✓');
  const phraseFile = statSync(join(wallet.home, 'home', 'Downloads', 'tavro-recovery-phrase.txt'));
  expect(phraseFile.mode & 0o777).toBe(0o600);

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
  // An ordinary copy (no host service) reaches the desktop clipboard too.
  await wallet.click('Copy receive address');
  await wallet.waitFor(async () => (await clipboardText(host)) === address, 'the address on the clipboard');

  // The encrypted backup is saved for its owner alone, like the phrase.
  await wallet.click('Settings');
  await wallet.click('Export encrypted wallet');
  // The panel sits low in the scrolling dialog: bring its field into view.
  const passwordField = await wallet.field('Wallet password');
  await wallet.session.execute('arguments[0].scrollIntoView({ block: "center" });', passwordField);
  await passwordField.type(PASSWORD);
  await wallet.click('Export');
  await wallet.findByText('Saved “tavro-wallet-backup.txt”. If it didn’t download, copy below:', 'p');
  const backupFile = statSync(join(wallet.home, 'home', 'Downloads', 'tavro-wallet-backup.txt'));
  expect(backupFile.mode & 0o777).toBe(0o600);
});
