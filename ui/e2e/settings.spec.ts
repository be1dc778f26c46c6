// The settings dialog against a real devnet: testing a node (good, closed,
// garbage), diagnostics, refused node fields, the auto-lock time-out, and a
// node change locking an open wallet while a time-out change does not.

import type { Page } from '@playwright/test';
import { createWalletAndOpenHome, engineCall, expect, expectAccessible, openApp, saveScreens, test } from './support';

function settingsDialog(page: Page) {
  return page.getByRole('dialog', { name: 'Settings' });
}

async function openSettings(page: Page) {
  const menu = page.getByRole('button', { name: 'Toggle menu' });
  if (await menu.isVisible()) await menu.click();
  await page.getByRole('button', { name: 'Settings' }).click();
  await expect(settingsDialog(page)).toBeVisible();
  return settingsDialog(page);
}

function portOf(url: string): string {
  return new URL(url.replace(/^ws/, 'http')).port;
}

test('before a wallet: test the node, diagnostics, refused fields and the auto-lock time-out', async ({
  page,
  server,
  devnet,
}) => {
  await openApp(page, server, devnet);
  const dialog = await openSettings(page);
  await expect(dialog.getByLabel('Node IP / host')).toHaveValue('127.0.0.1');
  await expect(dialog.getByLabel('Port')).toHaveValue(portOf(devnet.rpcUrl));
  await expect(dialog.getByLabel('Network')).toHaveValue('devnet');
  // The panels that need an open wallet are not offered yet.
  await expect(dialog.getByRole('heading', { name: 'Authorise a miner' })).toHaveCount(0);
  await expect(dialog.getByRole('heading', { name: 'Change password' })).toHaveCount(0);

  const result = dialog.locator('.test-line');
  await dialog.getByRole('button', { name: 'Test connection' }).click();
  await expect(result).toHaveText(/^✓ Connected · (synced|NOT synced) · utxoindex on · v.+ · DAA \d+$/, {
    timeout: 20_000,
  });
  await expectAccessible(page, 'settings: connection test ok');
  await saveScreens(page, 'settings-node-test-ok');

  await dialog.getByRole('button', { name: 'Run diagnostics' }).click();
  const report = dialog.getByRole('definition').first();
  await expect(report).toBeVisible();
  await expect(dialog.locator('.diagnostics-line').filter({ hasText: 'Connected' })).toContainText('no');
  await saveScreens(page, 'settings-diagnostics');
  await dialog.getByRole('button', { name: 'Hide diagnostics' }).click();

  // A closed port: the node's absence is reported, saving stays possible.
  await dialog.getByLabel('Port').fill('1');
  await dialog.getByRole('button', { name: 'Test connection' }).click();
  await expect(result).toHaveText(/^✗ \S.+/, { timeout: 20_000 });
  await expect(result).not.toContainText('Connected');
  await expect(dialog.getByRole('button', { name: 'Save settings' })).toBeEnabled();
  await saveScreens(page, 'settings-node-test-failed');

  // A host that resolves nowhere.
  await dialog.getByLabel('Port').fill(portOf(devnet.rpcUrl));
  await dialog.getByLabel('Node IP / host').fill('nowhere.invalid');
  await dialog.getByLabel('Secure (wss) — only if your node has TLS').check();
  await dialog.getByRole('button', { name: 'Test connection' }).click();
  await expect(result).toHaveText(/^✗ \S.+/, { timeout: 20_000 });
  await dialog.getByLabel('Secure (wss) — only if your node has TLS').uncheck();

  // Fields that cannot make a node url.
  const refusals: [string, string, RegExp][] = [
    ['ws://127.0.0.1', '23610', /only the host name or IPv4 address/],
    ['127.0.0.1/rpc', '23610', /only the host name or IPv4 address/],
    ['my node', '23610', /only the host name or IPv4 address/],
    ['127.0.0.1', '0', /from 1 to 65535/],
    ['127.0.0.1', '65536', /from 1 to 65535/],
    ['127.0.0.1', 'port', /from 1 to 65535/],
  ];
  for (const [host, port, message] of refusals) {
    await dialog.getByLabel('Node IP / host').fill(host);
    await dialog.getByLabel('Port').fill(port);
    await expect(dialog.getByRole('alert')).toHaveText(message);
    await expect(dialog.getByRole('button', { name: 'Save settings' })).toBeDisabled();
    await expect(dialog.getByRole('button', { name: 'Test connection' })).toBeDisabled();
  }
  await dialog.getByLabel('Node IP / host').fill('10.0.0.5');
  await dialog.getByLabel('Port').fill('23 110');
  await expect(dialog.getByText(/Remote nodes require a secure connection/)).toBeVisible();
  await expect(dialog.getByText('ws://10.0.0.5:23110')).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Save settings' })).toBeDisabled();
  await expectAccessible(page, 'settings: insecure remote');
  await saveScreens(page, 'settings-node-insecure-remote');

  // A node that answers with garbage.
  await dialog.getByLabel('Network').selectOption('devnet');
  await expect(dialog.getByLabel('Node IP / host')).toHaveValue('127.0.0.1');
  await expect(dialog.getByLabel('Port')).toHaveValue('23610');
  await dialog.getByLabel('Port').fill(portOf(devnet.rpcUrl));
  await devnet.fault('malformed', { durationMs: 30_000 });
  try {
    await dialog.getByRole('button', { name: 'Test connection' }).click();
    await expect(result).toHaveText(/^✗ \S.+/, { timeout: 30_000 });
  } finally {
    await devnet.fault('clear');
  }

  // The time-out is stored; the same node keeps the onboarding screen.
  await dialog.getByLabel('Auto-lock timeout').selectOption({ label: '15 minutes' });
  await dialog.getByRole('button', { name: 'Save settings' }).click();
  await expect(settingsDialog(page)).toHaveCount(0);
  expect(await engineCall(page, 'engine.loadAutoLockMinutes')).toBe(15);
  await expect(page.getByRole('button', { name: 'Create a new wallet' })).toBeVisible();
  const reopened = await openSettings(page);
  await expect(reopened.getByLabel('Auto-lock timeout')).toHaveValue('15');
  await reopened.getByRole('button', { name: 'Close' }).first().click();
  await expect(settingsDialog(page)).toHaveCount(0);
});

test('an open wallet: another time-out keeps it open, another node locks it', async ({ page, server, devnet }) => {
  await openApp(page, server, devnet);
  await createWalletAndOpenHome(page);
  let dialog = await openSettings(page);
  await expect(dialog.getByRole('heading', { name: 'Recovery phrase' })).toBeVisible();
  await expect(dialog.getByRole('heading', { name: 'Change password' })).toBeVisible();
  await expect(dialog.getByRole('heading', { name: 'Export wallet file' })).toBeVisible();
  await expect(dialog.getByRole('heading', { name: 'Authorise a miner' })).toBeVisible();
  await expectAccessible(page, 'settings with an open wallet');
  await saveScreens(page, 'settings-open-wallet');

  await dialog.getByLabel('Auto-lock timeout').selectOption({ label: '1 hour' });
  await dialog.getByRole('button', { name: 'Save settings' }).click();
  await expect(settingsDialog(page)).toHaveCount(0);
  expect(await engineCall(page, 'engine.loadAutoLockMinutes')).toBe(60);
  expect((await engineCall(page, 'engine.getState')).isOpen).toBe(true);
  await expect(page.getByRole('status', { name: 'Node connection' })).toHaveText(/SYNCED/);

  dialog = await openSettings(page);
  await dialog.getByLabel('Node IP / host').fill('localhost');
  await dialog.getByRole('button', { name: 'Save settings' }).click();
  await expect(page.getByRole('heading', { name: 'WELCOME BACK' })).toBeVisible({ timeout: 20_000 });
  expect((await engineCall(page, 'engine.getState')).isOpen).toBe(false);
  expect(await engineCall(page, 'engine.loadNodeSettings')).toEqual({
    url: `ws://localhost:${portOf(devnet.rpcUrl)}`,
    networkId: 'devnet',
  });
  // The settings dialog serves the unlock screen too.
  dialog = await openSettings(page);
  await expect(dialog.getByLabel('Node IP / host')).toHaveValue('localhost');
  await saveScreens(page, 'settings-unlock-screen');
});
