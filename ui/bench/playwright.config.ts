import { defineConfig } from '@playwright/test';
import journeys from '../playwright.config';

// Screen benchmarks: the journeys' browser and harness, one worker, figures
// written by each benchmark to bench-results/ (see scripts/bench-ui).
export default defineConfig({
  ...journeys,
  testDir: '.',
  testMatch: '*.bench.ts',
  timeout: 600_000,
  reporter: 'dot',
});
