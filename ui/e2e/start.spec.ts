import { expect, test } from '@playwright/test';
import { startDevServer, type DevServer } from './dev-server';

let server: DevServer;

test.beforeAll(async () => {
  server = await startDevServer();
});

test.afterAll(async () => {
  await server?.stop();
});

test('a first start shows loading, then onboarding', async ({ page }) => {
  const violations: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error') violations.push(message.text());
  });
  // The loading screen may last only a few milliseconds: note every status
  // text the page shows from its very first render on.
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __statusSeen: string[] }).__statusSeen = seen;
    new MutationObserver(() => {
      for (const status of document.querySelectorAll('[role="status"]')) {
        const text = status.textContent ?? '';
        if (!seen.includes(text)) seen.push(text);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(server.url);
  await expect(page).toHaveTitle('Tavro Wallet');
  await expect(page.getByRole('heading', { name: 'Welcome to Tavro Wallet' })).toBeVisible();
  await expect(page.getByRole('status')).toHaveCount(0);
  expect(await page.evaluate(() => (window as unknown as { __statusSeen: string[] }).__statusSeen)).toEqual([
    'Loading Tavro…',
  ]);
  await expect(page.getByText('v1.0.3')).toBeVisible();
  expect(violations).toEqual([]);
});

test('the settings overlay traps focus and closes with Escape', async ({ page }) => {
  await page.goto(server.url);
  await page.getByRole('button', { name: 'Settings' }).click();
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  await expect(dialog).toBeVisible();
  await page.keyboard.press('Tab');
  await expect(dialog.getByRole('button', { name: 'Close' })).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(dialog.getByRole('button', { name: 'Close' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Settings' })).toBeFocused();
});

test('a page without the token reaches no engine', async ({ page }) => {
  const bare = new URL(server.url);
  bare.search = '';
  await page.goto(bare.toString());
  await expect(page.getByRole('heading', { name: 'Initialization failed' })).toBeVisible();
});
