import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Packages whose browser build needs a DOM, which the answer parser's worker
// has not: their plain build serves the page and the worker alike.
export const WORKER_SAFE_ALIASES = {
  'decode-named-character-reference': fileURLToPath(
    new URL('./node_modules/decode-named-character-reference/index.js', import.meta.url),
  ),
};

// The one place the version is written; CMake's project() reads it too.
const version = readFileSync(new URL('../VERSION', import.meta.url), 'utf8').trim();

export default defineConfig({
  plugins: [react()],
  define: { __APP_VERSION__: JSON.stringify(version) },
  // The page is served from the asset table at the origin's root.
  base: '/',
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every asset stays a file of the table: no data: URLs, no inline code.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2048,
  },
  // The answer parser is a module worker, a file of the app's own origin.
  worker: { format: 'es' },
  resolve: { alias: WORKER_SAFE_ALIASES },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    globalSetup: ['scripts/vitest-setup.mjs'],
  },
});
