import { defineConfig } from '@playwright/test';
import journeys from './playwright.config';

// Benchmarks in the real window: the journeys' harness, figures written to
// bench-results/ (see scripts/bench-window).
export default defineConfig({
  ...journeys,
  testMatch: '*.bench.ts',
  timeout: 600_000,
  reporter: 'dot',
});
