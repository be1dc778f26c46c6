import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  TEST_PASSWORD,
  createWalletAndOpenHome,
  engineCall,
  expect,
  expectAccessible,
  openApp,
  saveScreens,
  startDevServer,
  test,
  waitForHome,
} from './support';

function tempFile(name: string, content: string | Buffer): string {
  const path = join(tmpdir(), `tavro-e2e-${Date.now()}-${name}`);
  writeFileSync(path, content);
  return path;
}

async function setPasswords(page: import('@playwright/test').Page, password: string) {
  await page.getByLabel('Password (min. 8 characters)').fill(password);
  await page.getByLabel('Confirm password').fill(password);
}

test('import a 12-word phrase pasted with odd spacing and capitals', async ({ page, server, devnet }) => {
  await openApp(page, server, devnet);
  await page.getByRole('button', { name: 'Import recovery phrase' }).click();
  await expect(page.getByRole('heading', { name: 'Import recovery phrase' })).toBeVisible();
  const phrase = page.getByLabel('Recovery phrase (12 or 24 words)');
  await expect(phrase).toBeFocused();
  const submit = page.getByRole('button', { name: 'Create wallet' });

  await phrase.fill(`${'abandon '.repeat(13)}`);
  await expect(page.getByText('13 words (expected 12 or 24)')).toBeVisible();
  await setPasswords(page, TEST_PASSWORD);
  await expect(submit).toBeDisabled();
  await expectAccessible(page, 'import with 13 words');
  await saveScreens(page, 'import-wrong-count');

  await phrase.fill('  ABANDON abandon\n abandon   abandon abandon abandon\tabandon abandon\r\nabandon abandon abandon About  ');
  await expect(page.getByText('12 words', { exact: true })).toBeVisible();
  await page.getByLabel('Wallet name (optional)').fill('n'.repeat(10_000));
  await expect(page.getByLabel('Wallet name (optional)')).toHaveValue('n'.repeat(40));
  await expect(submit).toBeEnabled();
  await submit.click();
  await waitForHome(page);
  await expect(page.getByRole('button', { name: new RegExp('n'.repeat(40)) })).toBeVisible();
  // The phrase field was cleared with the form.
  expect(await page.evaluate(() => document.body.innerText)).not.toContain('abandon');
});

test('restore all wallets from an exported backup file; refuse files that are no backup', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(120_000);
  await openApp(page, server, devnet);
  const created = await createWalletAndOpenHome(page);
  const backup = await engineCall(page, 'engine.exportWallet', { password: created.password });
  await server.stop();

  const fresh = await startDevServer({ devnet });
  try {
    await openApp(page, fresh, devnet);
    await page.getByRole('button', { name: 'Restore from wallet file' }).click();
    await expect(page.getByRole('heading', { name: 'Restore from wallet file' })).toBeVisible();
    const text = page.getByLabel('Backup file (.txt), or paste its contents');
    const restore = page.getByRole('button', { name: 'Restore wallet' });
    await setPasswords(page, created.password);

    await text.fill('0123456789abcde');
    await expect(restore).toBeDisabled();
    await text.fill('0123 4567\n89ab cdeX');
    await expect(restore).toBeDisabled();
    await text.fill('');

    const picker = page.getByLabel('Backup file', { exact: true });
    await picker.setInputFiles(tempFile('binary.dat', Buffer.from([0x50, 0x4b, 0x03, 0x04, 0x00, 0xff, 0x10])));
    await expect(page.getByText('That file is not text, so it is not a wallet backup.')).toBeVisible();
    await picker.setInputFiles(tempFile('huge.txt', Buffer.alloc(1024 * 1024 + 1, 0x61)));
    await expect(page.getByText('That file is larger than 1 MiB, so it is not a wallet backup.')).toBeVisible();
    await expectAccessible(page, 'restore with a refused file');
    await saveScreens(page, 'restore-refused-file');

    // The exported file, split over lines as a mail client might.
    const wrapped = backup.match(/.{1,64}/g)!.join('\n');
    await picker.setInputFiles(tempFile('tavro-wallet-backup.txt', `\n${wrapped}\n\n`));
    await expect(text).toHaveValue(wrapped);
    await setPasswords(page, 'wrong password!');
    await restore.click();
    await expect(page.getByText('Could not restore (wrong password or corrupt file).')).toBeVisible();
    await setPasswords(page, created.password);
    await restore.click();
    expect(await waitForHome(page)).toBe(created.receiveAddress);
  } finally {
    await fresh.dispose();
  }
});

test('a form whose engine channel drops shows the error and stays usable', async ({ page, server, devnet }) => {
  await openApp(page, server, devnet);
  await createWalletAndOpenHome(page);
  await page.getByRole('button', { name: 'Lock' }).click();
  await expect(page.getByRole('heading', { name: 'WELCOME BACK' })).toBeVisible();

  // From now on the page's bridge goes through this route, which cuts the
  // connection when the unlock is sent.
  await page.routeWebSocket(/\/bridge/, (ws) => {
    const upstream = ws.connectToServer();
    ws.onMessage((message) => {
      if (String(message).includes('"engine.open"')) void ws.close();
      else upstream.send(message);
    });
  });
  await page.reload();
  await page.getByLabel('Password').fill(TEST_PASSWORD);
  await page.getByRole('button', { name: 'Unlock' }).click();
  await expect(page.getByText('Lost the connection to the wallet engine.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Unlock' })).toBeEnabled();
  await expect(page.getByLabel('Password')).toHaveValue(TEST_PASSWORD);
  await expectAccessible(page, 'unlock after the channel dropped');
});
