import { expect, test } from '@playwright/test';
import { APP_VERSION, expectAccessible, saveScreens, startDevServer, type DevServer } from './support';

// Start-up without a devnet: what a first start shows before any node is
// needed, and the start failure.
let server: DevServer;

test.beforeAll(async () => {
  server = await startDevServer();
});

test.afterAll(async () => {
  await server?.dispose();
});

test('a first start shows loading, then the welcome screen', async ({ page }) => {
  const consoleErrors: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  // The loading screen may last only a few milliseconds: note every status
  // text the page shows from its very first render on.
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __statusSeen: string[] }).__statusSeen = seen;
    new MutationObserver(() => {
      for (const status of document.querySelectorAll('.loading-text')) {
        const text = status.textContent ?? '';
        if (!seen.includes(text)) seen.push(text);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(server.url);
  await expect(page).toHaveTitle('Tavro Wallet');
  await expect(page.getByRole('heading', { name: 'TAVRO WALLET' })).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { __statusSeen: string[] }).__statusSeen)).toEqual([
    'Loading Tavro…',
  ]);
  await expect(page.getByRole('contentinfo')).toContainText(`v${APP_VERSION}`);
  await expectAccessible(page, 'welcome');
  await saveScreens(page, 'onboarding-welcome');
  expect(consoleErrors).toEqual([]);
});

test('a page that reaches no engine shows "Initialization failed"', async ({ page }) => {
  const bare = new URL(server.url);
  bare.search = '';
  await page.goto(bare.toString());
  await expect(page.getByRole('heading', { name: 'Initialization failed' })).toBeVisible();
  await expect(page.getByRole('banner')).toHaveCount(0);
  await expect(page.getByRole('contentinfo')).toHaveCount(0);
  await expectAccessible(page, 'start failure');
  await saveScreens(page, 'start-failure');
});
