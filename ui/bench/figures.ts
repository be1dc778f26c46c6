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

/** The median and the largest of `samples` (ms). */
export function summary(name: string, samples: number[]): Figure[] {
  const sorted = [...samples].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return [
    { name: `${name}_median`, value: median, unit: 'ms' },
    { name: `${name}_max`, value: sorted[sorted.length - 1], unit: 'ms' },
  ];
}
