// The window keeps secrets on the desktop only as long as promised: a copied
// recovery phrase leaves the X clipboard after its time or on lock, but what
// the user copied since is never wiped; the page's policy forbids what the
// page does not use; and a second start leaves the one window alone.

import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { clipboardText, copyFromAnotherProgram, hostProcesses } from './desktop';
import { expect, test } from './fixtures';
import { binDir } from './processes';
import { openUnlockedWallet, WINDOW_PASSWORD } from './unlocked-wallet';

test.describe('with a short clipboard time', () => {
  const CLIPBOARD_MS = 2_000;
  test.use({ windowArgs: ['--secret-clipboard-ms', String(CLIPBOARD_MS)] });

  test('a text copied after the phrase stays on the clipboard past the clear time', async ({ wallet }) => {
    await wallet.click('Create a new wallet');
    await wallet.heading('Back up your recovery phrase');
    const [host] = hostProcesses(wallet.home);
    await wallet.click('Copy');
    await wallet.button('Copied ✓');
    expect((await clipboardText(host)).split('\n')).toHaveLength(26);

    await copyFromAnotherProgram(host, 'a note the user copied');
    await new Promise((done) => setTimeout(done, CLIPBOARD_MS + 1_500));
    expect(await clipboardText(host)).toBe('a note the user copied');
  });
});

test('locking takes a phrase copied moments before off the clipboard', async ({ wallet }) => {
  await openUnlockedWallet(wallet);
  const [host] = hostProcesses(wallet.home);
  await wallet.click('Settings');
  await wallet.click('Reveal recovery phrase');
  await wallet.fill('Wallet password', WINDOW_PASSWORD);
  await wallet.click('Reveal');
  await wallet.findByText('Writing it down is safer', 'p');
  await wallet.click('Copy');
  await wallet.findByText('Copied — clears in ~60s', 'p');
  const phrase = await clipboardText(host);
  expect(phrase.split(' ')).toHaveLength(24);

  await wallet.click('Hide');
  await wallet.click('Close');
  await wallet.click('Lock');
  await wallet.button('Unlock');
  // Well before the 60 s the phrase would otherwise stay.
  await wallet.waitFor(async () => (await clipboardText(host)) === '', 'the phrase to leave the clipboard', 5_000);
});

test('the page may open no connection of its own', async ({ wallet }) => {
  await wallet.button('Create a new wallet');
  const policy = await wallet.session.executeAsync<string>(
    `const [done] = arguments;
     fetch('/index.html').then((r) => done(r.headers.get('content-security-policy') ?? ''), (e) => done('failed: ' + e));`,
  );
  expect(policy).toContain("connect-src 'self'");
  expect(policy).not.toMatch(/ws:|wss:|wasm-unsafe-eval|blob:/);
  const refused = await wallet.session.executeAsync<string[]>(
    `const [done] = arguments;
     const seen = [];
     document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
     try { new WebSocket('ws://127.0.0.1:9/'); } catch (e) { seen.push('socket threw'); }
     fetch('http://127.0.0.1:8080/').catch(() => seen.push('fetch refused')).finally(() => setTimeout(() => done(seen), 200));`,
  );
  expect(refused).toContain('fetch refused');
  expect(refused.some((entry) => entry.startsWith('connect-src') || entry === 'socket threw')).toBe(true);
});

test('a second start on the same folders raises the open window and leaves', async ({ wallet }) => {
  await wallet.button('Create a new wallet');
  const [first] = hostProcesses(wallet.home);
  for (let start = 0; start < 20; start++) {
    const second = spawn(join(binDir(), 'tavro-wallet'), [], { env: first.env, stdio: 'ignore' });
    const code = await Promise.race([
      new Promise<number | null>((done) => second.once('exit', done)),
      new Promise<string>((done) => setTimeout(() => done('still running'), 5_000)),
    ]);
    if (code !== 0) second.kill('SIGKILL');
    expect(code, `start ${start + 1}`).toBe(0);
  }
  expect(hostProcesses(wallet.home).map((host) => host.pid)).toEqual([first.pid]);
  expect(await wallet.engine<{ initialized: boolean }>('engine.getStatus')).toMatchObject({ initialized: true });
  await wallet.click('Create a new wallet');
  await wallet.heading('Back up your recovery phrase');
});
