// Loads the chat screen alone (chat-bench-page.tsx, built with Vite as an ES
// module) into a Playwright page, served from a loopback origin of its own so
// the answer parser's worker loads as it does in the app: `window.chatBench`
// then mounts it and pushes snapshots.

import type { Page } from '@playwright/test';
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { WORKER_SAFE_ALIASES } from '../../vite.config';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const TYPES: Record<string, string> = { '.js': 'text/javascript', '.css': 'text/css', '.html': 'text/html' };
const PAGE =
  '<!doctype html><html lang="en"><head><title>Chat</title><link rel="stylesheet" href="/style.css"></head>' +
  '<body><main><div id="root"></div></main><script type="module" src="/page.js"></script></body></html>';

let served: Promise<string> | undefined;

async function bundle(): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), 'chat-page-'));
  await build({
    root: ROOT,
    logLevel: 'error',
    configFile: false,
    define: { 'process.env.NODE_ENV': '"production"', __APP_VERSION__: '"bench"' },
    worker: { format: 'es' },
    resolve: { alias: WORKER_SAFE_ALIASES },
    build: {
      outDir,
      assetsInlineLimit: 0,
      lib: { entry: join(ROOT, 'bench/chat/chat-bench-page.tsx'), formats: ['es'], fileName: () => 'page.js' },
      cssCodeSplit: false,
      minify: !process.env.DBG_NOMIN,
    },
  });
  return outDir;
}

/** Serves the built page on 127.0.0.1; resolves with its origin. */
function serve(outDir: string): Promise<string> {
  const style = readdirSync(outDir).find((file) => file.endsWith('.css'))!;
  const server: Server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://bench').pathname;
    const file = path === '/' ? null : path === '/style.css' ? style : normalize(path).replace(/^\/+/, '');
    try {
      const body = file === null ? PAGE : readFileSync(join(outDir, file));
      const type = file === null ? TYPES['.html'] : (TYPES[extname(file)] ?? 'application/octet-stream');
      response.writeHead(200, { 'content-type': type });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  server.unref();
  return new Promise((ready) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      ready(`http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`);
    }),
  );
}

export async function loadChatPage(page: Page): Promise<void> {
  served ??= bundle().then(serve);
  await page.goto(`${await served}/`);
  await page.waitForFunction(() => 'chatBench' in window);
}
