// "Authorise a miner" in the real window: the certificate is signed through
// the window's own bridge and its flag copied from WebKit's page.

import { expect, test } from './fixtures';
import { openUnlockedWallet } from './unlocked-wallet';


test('authorise a miner, then copy the flag', async ({ wallet, devnet }) => {
  const status = (await (await fetch(`${devnet.webUrl}/devnet/status`)).json()) as {
    miners: { escrowKey: string }[];
  };
  const escrowKey = status.miners[0].escrowKey;

  const address = await openUnlockedWallet(wallet, 'Window');

  await wallet.click('Settings');
  await wallet.heading('Authorise a miner');
  await wallet.click('Authorise a miner');
  // The panel sits low in the scrolling dialog: bring the field into view
  // before typing into it.
  const keyField = await wallet.field('Escrow key printed by the miner (64 hex)');
  await wallet.session.execute('arguments[0].scrollIntoView({ block: "center" });', keyField);
  await keyField.type(`  ${escrowKey.toUpperCase()} `);
  await wallet.click('Authorise →');
  const flag = await wallet.find('[aria-label="Miner flag"]');
  const flagText = (await flag.text()).trim();
  expect(flagText).toMatch(/^--escrow-cert [0-9a-f]{128}$/);
  await wallet.findByText(`Mine to ${address.slice(0, 14)}…${address.slice(-6)} — the cert only verifies against it.`, 'p');

  await wallet.click('Copy');
  await wallet.button('✓ copied');
  // The page may not read the clipboard; paste it (Ctrl+V) into the key field.
  await keyField.clear();
  await keyField.type('\uE009v\uE000');
  expect(await keyField.property<string>('value')).toBe(flagText);
  await wallet.screenshot(test.info().outputPath('window-miner-flag-copied.png'));
});
