// Playwright fixtures for window journeys: each test gets its own devnet and
// its own window (throwaway folders), both stopped after the test.

import { test as base } from '@playwright/test';
import { startDevnet, type Devnet } from './processes';
import { TavroWindow } from './window';

export const test = base.extend<{
  devnetArgs: string[] | undefined;
  windowArgs: string[];
  devnet: Devnet;
  wallet: TavroWindow;
}>({
  // A test may ask for its own devnet and window flags with
  // test.use({ devnetArgs, windowArgs }).
  devnetArgs: [undefined, { option: true }],
  windowArgs: [[], { option: true }],
  devnet: async ({ devnetArgs }, use) => {
    const devnet = await startDevnet(devnetArgs);
    await use(devnet);
    await devnet.stop();
  },
  wallet: async ({ devnet, windowArgs }, use, testInfo) => {
    const wallet = await TavroWindow.open({ devnet, args: windowArgs });
    await use(wallet);
    if (testInfo.status !== testInfo.expectedStatus) {
      await wallet.screenshot(testInfo.outputPath('window-at-failure.png')).catch(() => undefined);
      await testInfo.attach('driver and host output', { body: wallet.output });
    }
    await wallet.close();
  },
});

export { expect } from '@playwright/test';
