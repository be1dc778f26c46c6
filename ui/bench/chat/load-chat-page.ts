// Loads the chat screen alone (chat-bench-page.tsx, built with Vite) into a
// Playwright page: `window.chatBench` then mounts it and pushes snapshots.

import type { Page } from '@playwright/test';
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));

let built: Promise<{ script: string; style: string }> | undefined;

function bundle(): Promise<{ script: string; style: string }> {
  built ??= (async () => {
    const outDir = mkdtempSync(join(tmpdir(), 'chat-page-'));
    await build({
      root: ROOT,
      logLevel: 'error',
      configFile: false,
      define: { 'process.env.NODE_ENV': '"production"', __APP_VERSION__: '"bench"' },
      build: {
        outDir,
        lib: { entry: join(ROOT, 'bench/chat/chat-bench-page.tsx'), formats: ['iife'], name: 'chatBenchPage', fileName: () => 'page.js' },
        cssCodeSplit: false,
      },
    });
    const css = readdirSync(outDir).find((file) => file.endsWith('.css'))!;
    return { script: join(outDir, 'page.js'), style: readFileSync(join(outDir, css), 'utf8') };
  })();
  return built;
}

export async function loadChatPage(page: Page): Promise<void> {
  const { script, style } = await bundle();
  await page.setContent(
    '<!doctype html><html lang="en"><head><title>Chat</title></head><body><main><div id="root"></div></main></body></html>',
  );
  await page.addStyleTag({ content: style });
  await page.addScriptTag({ path: script });
}
