import { defineConfig } from '@playwright/test';

// Journeys in the real tavro-wallet window (WebKitGTK) through
// WebKitWebDriver; no Playwright browser is launched.
export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.ts',
  timeout: 120_000,
  workers: 1,
  reporter: 'line',
  outputDir: '../test-results/e2e-window',
});
