// "Authorise a miner" against a real wallet: refused escrow keys, then a key
// the devnet's miner prints, its flag copied and escrow.cert saved.

import { readFileSync, writeFileSync } from 'node:fs';
import { createWalletAndOpenHome, engineState, expect, expectAccessible, openApp, saveScreens, test } from './support';

const KEY_MESSAGE = 'The escrow key must be 64 hex characters — copy the line the miner prints at startup.';

test('authorise a miner: refused keys, the certificate, Copy and escrow.cert', async ({
  page,
  context,
  server,
  devnet,
}, testInfo) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openApp(page, server, devnet);
  const { receiveAddress } = await createWalletAndOpenHome(page);
  const status = (await (await fetch(`${devnet.webOrigin}/devnet/status`)).json()) as {
    miners: { escrowKey: string }[];
  };
  const escrowKey = status.miners[0].escrowKey;
  expect(escrowKey).toMatch(/^[0-9a-f]{64}$/);

  await page.getByRole('button', { name: 'Settings' }).click();
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  const short = `${receiveAddress.slice(0, 14)}…${receiveAddress.slice(-6)}`;
  await expect(dialog.getByText(`The cert is bound to the active receive address (${short}).`)).toBeVisible();
  await dialog.getByRole('button', { name: 'Authorise a miner' }).click();
  const keyField = dialog.getByLabel('Escrow key printed by the miner (64 hex)');
  await expect(keyField).toBeFocused();
  await expect(dialog.getByRole('button', { name: 'Authorise →' })).toBeDisabled();

  for (const refused of [`0x${escrowKey}`, escrowKey.slice(1), `${escrowKey}0`, `${escrowKey.slice(0, 32)} ${escrowKey.slice(33)}`]) {
    await keyField.fill(refused);
    await dialog.getByRole('button', { name: 'Authorise →' }).click();
    await expect(dialog.getByRole('alert')).toHaveText(KEY_MESSAGE);
  }
  await expectAccessible(page, 'authorise a miner: refused key');
  await saveScreens(page, 'settings-miner-refused-key', dialog.getByRole('alert'));

  await keyField.fill(`  ${escrowKey.toUpperCase()}  `);
  await dialog.getByRole('button', { name: 'Authorise →' }).click();
  const flag = dialog.getByLabel('Miner flag');
  await expect(flag).toHaveText(/^--escrow-cert [0-9a-f]{128}$/);
  const cert = (await flag.textContent())!.replace('--escrow-cert ', '');
  await expect(dialog.getByText(`Mine to ${short} — the cert only verifies against it.`)).toBeVisible();
  await expect(dialog.getByRole('alert')).toHaveCount(0);

  await dialog.getByRole('button', { name: 'Copy', exact: true }).click();
  await expect(dialog.getByRole('button', { name: '✓ copied' })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`--escrow-cert ${cert}`);

  await dialog.getByRole('button', { name: 'Download escrow.cert' }).click();
  await expect(dialog.getByRole('button', { name: '✓ saved' })).toBeVisible();
  const saved = readFileSync(`${server.downloadsDir}/escrow.cert`);
  expect(saved.toString('latin1')).toMatch(/^[0-9a-f]{128}\n$/);
  expect(saved.toString('latin1')).toBe(`${cert}\n`);
  expect((await engineState(page)).receiveAddress).toBe(receiveAddress);
  // Kept with the run's results for a check of the signature by the chain SDK
  // (certificate, escrow key, the address it must verify against).
  writeFileSync(testInfo.outputPath('escrow.cert'), saved);
  writeFileSync(testInfo.outputPath('escrow-check.txt'), `${escrowKey}\n${receiveAddress}\n`);
  await expectAccessible(page, 'authorise a miner: certificate');
  await saveScreens(page, 'settings-miner-certificate', dialog.getByText(/^Mine to /));

  // Close forgets the key and the certificate.
  await dialog.getByRole('button', { name: 'Close miner authorisation' }).click();
  await dialog.getByRole('button', { name: 'Authorise a miner' }).click();
  await expect(keyField).toHaveValue('');
  await expect(flag).toHaveCount(0);
});
