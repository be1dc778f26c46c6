import { defineConfig } from '@playwright/test';

// Journeys drive Debian's Chromium against the development server. Each
// file starts a devnet and a dev server of its own, so files can run side by
// side (TAVRO_JOURNEY_WORKERS, default one at a time); a file's journeys stay
// in order.
export default defineConfig({
  testDir: './e2e',
  timeout: 60_000,
  workers: Number(process.env.TAVRO_JOURNEY_WORKERS) || 1,
  reporter: 'line',
  use: {
    browserName: 'chromium',
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
});
