// Where the screen benchmarks leave their figures: one JSON file per
// benchmark, read and printed by scripts/bench-ui.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const RESULTS_DIR = fileURLToPath(new URL('./bench-results', import.meta.url));

export interface Figure {
  name: string;
  value: number;
  unit: string;
}

export function writeFigures(benchmark: string, figures: Figure[]): void {
  mkdirSync(RESULTS_DIR, { recursive: true });
  writeFileSync(`${RESULTS_DIR}/${benchmark}.json`, JSON.stringify(figures, null, 2));
}

/** The median, 95th percentile and largest of `samples` (ms). */
export function summary(name: string, samples: number[]): Figure[] {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (share: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
  return [
    { name: `${name}_median`, value: at(0.5), unit: 'ms' },
    { name: `${name}_p95`, value: at(0.95), unit: 'ms' },
    { name: `${name}_max`, value: sorted[sorted.length - 1], unit: 'ms' },
  ];
}
