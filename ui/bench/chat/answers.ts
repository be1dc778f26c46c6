// Answers of the sizes the chat must bear, for the benchmarks.

/** About `kb` KB of an ordinary long answer: prose, a list, a table and a
 *  code block per section. */
export function longAnswer(kb: number): string {
  const section = (n: number) =>
    `## Part ${n}\n\nThe network orders blocks in a graph and keeps every parallel block; **fees** go to miners.\n\n` +
    `- first point of part ${n}\n- second point with \`code\`\n\n| Tier | Model | Cost |\n|---|---|---:|\n` +
    Array.from({ length: 6 }, (_, i) => `| ${i} | model-${n}-${i} | ${(0.8 + i * 0.5).toFixed(1)} TVO |`).join('\n') +
    `\n\n\`\`\`ts\nconst part${n} = await wallet.send({ amount: ${n}n });\nconsole.log(part${n});\n\`\`\`\n\n`;
  let text = '';
  for (let n = 1; text.length < kb * 1024; n += 1) text += section(n);
  return text;
}

export function table(rows: number): string {
  return `| n | value |\n|---|---|\n${Array.from({ length: rows }, (_, i) => `| ${i} | v${i} |`).join('\n')}`;
}

export const HUGE_TABLE = table(5000);

/** The first 256 KB of `text`, as the chat keeps an answer. */
export function kept(text: string): string {
  return text.slice(0, 256 * 1024);
}

export function nestedList(depth: number): string {
  return Array.from({ length: depth }, (_, i) => `${'  '.repeat(i)}- level ${i}`).join('\n');
}
