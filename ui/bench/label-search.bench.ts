import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { expect, test } from '../e2e/support';
import { summary, writeFigures } from './figures';

// One search keystroke on a list of 10,000 labelled received transactions,
// in Chromium, from the input to the new layout: each keystroke narrows or
// widens the match over every row's id and label.

const ROOT = fileURLToPath(new URL('..', import.meta.url));
const QUERIES = ['p', 'po', 'poo', 'pool', 'pool ', 'pool p', 'pool pa', 'pool pay', 'pool pa', 'pool p', 'r', 're', 'ref'];
const ROUNDS = 5;

async function bundle(): Promise<{ script: string; style: string }> {
  const outDir = mkdtempSync(join(tmpdir(), 'label-search-'));
  await build({
    root: ROOT,
    logLevel: 'error',
    configFile: false,
    define: { 'process.env.NODE_ENV': '"production"', __APP_VERSION__: '"bench"' },
    build: {
      outDir,
      lib: { entry: join(ROOT, 'bench/labels/label-search-page.tsx'), formats: ['es'], fileName: () => 'page.js' },
      cssCodeSplit: false,
    },
  });
  const style = readdirSync(outDir).find((file) => file.endsWith('.css'))!;
  return { script: readFileSync(join(outDir, 'page.js'), 'utf8'), style: readFileSync(join(outDir, style), 'utf8') };
}

test('labels: one search keystroke on 10,000 labelled rows', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const { script, style } = await bundle();
  await page.setContent('<!doctype html><html lang="en"><body><main><div id="root"></div></main></body></html>');
  await page.addStyleTag({ content: style });
  await page.addScriptTag({ type: 'module', content: script });
  await expect(page.locator('.tx-list-count')).toHaveText('10000');

  const times = await page.evaluate(
    async ({ queries, rounds }) => {
      const input = document.querySelector<HTMLInputElement>('input[aria-label="Search id or label"]')!;
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      const nextFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      const samples: number[] = [];
      for (let round = 0; round < rounds; round += 1) {
        for (const query of queries) {
          await nextFrame();
          const start = performance.now();
          setValue.call(input, query);
          input.dispatchEvent(new Event('input', { bubbles: true }));
          void document.body.offsetHeight;
          samples.push(performance.now() - start);
        }
      }
      return samples;
    },
    { queries: QUERIES, rounds: ROUNDS },
  );
  await expect(page.locator('.search-count')).toHaveText(/match/);
  writeFigures('label-search', summary('label_search_keystroke_10000_labelled', times));
});
