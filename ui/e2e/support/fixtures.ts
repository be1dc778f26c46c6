// The journeys' test function: a devnet per worker and, per test, a fresh
// development server (its own data folder) pointed at that devnet.

import { test as base } from '@playwright/test';
import { startDevnet, type Devnet } from './devnet';
import { startDevServer, type DevServer } from './dev-server';

export const test = base.extend<{ server: DevServer }, { devnet: Devnet }>({
  devnet: [
    async ({}, use) => {
      const devnet = await startDevnet();
      await use(devnet);
      await devnet.stop();
    },
    { scope: 'worker' },
  ],
  server: async ({ devnet }, use) => {
    const server = await startDevServer({ devnet });
    await use(server);
    await server.dispose();
  },
});

export { expect } from '@playwright/test';
