// Not a test: draws the README's screenshot, the home screen of a wallet
// funded through the devnet's faucet, in the real window at 1280×800.
// Run by scripts/window-readme-screenshot.

import { randomBytes } from 'node:crypto';
import { expect, test } from './fixtures';

test('the home screen of a funded wallet', async ({ wallet, devnet }) => {
  const output = process.env.TAVRO_SCREENSHOT;
  if (!output) throw new Error('TAVRO_SCREENSHOT names the PNG to write');
  const password = randomBytes(12).toString('hex');

  // A wallet made through the engine channel, then unlocked on screen as a
  // person would after a restart.
  await wallet.waitFor(() => wallet.engine<boolean>('engine.exists').then((exists) => exists === false), 'the first start');
  const phrase = await wallet.engine<string>('engine.create');
  await wallet.engine('engine.finishCreate', { password, phrase, alias: 'Main wallet' });
  await wallet.session.command('POST', '/refresh', {});
  await wallet.fill('Password', password);
  await wallet.click('Unlock');

  const state = await wallet.waitFor(
    () =>
      wallet
        .engine<{ receiveAddress?: string; synced?: boolean }>('engine.getState')
        .then((s) => (s.synced && s.receiveAddress ? s : null)),
    'the wallet open and synced',
    60_000,
  );
  for (const grant of ['coins', 'mining']) {
    const answer = await fetch(`${devnet.webUrl}/faucet`, {
      method: 'POST',
      body: new URLSearchParams({ token: devnet.token, address: state.receiveAddress!, grant }),
    });
    expect(answer.status).toBe(200);
  }
  await wallet.waitFor(
    () =>
      wallet
        .engine<{ balance?: { mature?: string } }>('engine.getState')
        .then((s) => BigInt(s.balance?.mature ?? '0') >= 105_000_000_000n),
    'the funded balance',
    60_000,
  );
  await new Promise((done) => setTimeout(done, 3_000)); // lists and market line settle
  await wallet.screenshot(output);
});
