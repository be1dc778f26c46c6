import type { Element, RootContent } from 'hast';
import { describe, expect, it } from 'vitest';
import { CHUNK_CHARS, FIRST_CHUNK_CHARS, answerChunks } from './answer-chunks';
import { answerTree } from './answer-tree';

const filler = (chars: number) => `${'word '.repeat(Math.ceil(chars / 5)).slice(0, chars)}\n\n`;
const long = 'x'.repeat(FIRST_CHUNK_CHARS);

/** The blocks of `text` parsed whole, without the line ends between them. */
function blocks(text: string): RootContent[] {
  return answerTree(text).children.filter((node) => !(node.type === 'text' && node.value.trim() === ''));
}

const section = (n: number) =>
  `## Part ${n}\n\nProse with **bold**, a [link](https://example.org/${n}) and \`code\`.\n\n` +
  `- item one\n- item two\n\n  still item two\n\n1. first\n2. second\n\n> quoted\n>\n> - in a quote\n\n` +
  `| a | b |\n|---|--:|\n| ${n} | ~~x~~ |\n\n\`\`\`ts\nconst a = ${n};\n\n\nconst b = a;\n\`\`\`\n\n` +
  `~~~\n\`\`\`\nnot a fence end\n\n# not a heading\n~~~\n\n    indented code\n\n    more of it\n\nSetext\n---\n\n* * *\n\n- [x] done\n- [ ] open\n\n`;

describe('a long answer cut into parts', () => {
  it.each([
    ['before the next heading', `${filler(100)}## Next\n${long}`, '## Next'],
    ['before a fence', `${filler(100)}\`\`\`\ncode\n\n\ncode\n\`\`\`\n${long}`, '```\ncode'],
    ['before the last block that starts within the first part', `${filler(100)}second\n\n${'y'.repeat(FIRST_CHUNK_CHARS)}\n\nthird`, 'yyy'],
    ['after a list, before a paragraph at the margin', `- one\n\n- two\n\nprose ${long}`, 'prose'],
  ])('cuts %s', (_case, text, secondStarts) => {
    const chunks = answerChunks(text);
    expect(chunks.join('')).toBe(text);
    expect(chunks.length).toBeGreaterThan(1);
    expect(chunks[1].startsWith(secondStarts)).toBe(true);
  });

  it.each([
    ['a short answer', 'short\n\nanswer'],
    ['no blank line at all', 'x'.repeat(FIRST_CHUNK_CHARS * 2)],
    ['a list item after a blank line', `- one\n\n- two ${long}`],
    ['an indented continuation', `- one\n\n  still one ${long}`],
    ['blank lines inside a fence', `\`\`\`\na\n\nb\n\nc${long}`],
    ['a fence closed only by a longer one', `\`\`\`\`\na\n\n\`\`\`\n\nb\n\n${long}`],
    ['a numbered item', `1. one\n\n2) two${long}`],
    ['a link definition anywhere', `${filler(3_000)}[a][r]\n\n${filler(3_000)}> [r]: https://example.org`],
    ['a footnote definition', `${filler(3_000)}x[^1]\n\n${filler(3_000)}[^1]: note`],
    ['an HTML block', `<!--\n\n${filler(3_000)}-->\n\n${filler(3_000)}`],
  ])('keeps whole %s', (_case, text) => {
    expect(answerChunks(text)).toEqual([text]);
  });

  it('cuts a long table between rows, each part with the head again', () => {
    const head = '| n | value |\n|---|--:|\n';
    const rows = Array.from({ length: 2_000 }, (_, i) => `| ${i} | v${i} |`);
    const text = `Before.\n\n${head}${rows.join('\n')}\n\nAfter.`;
    const chunks = answerChunks(text);
    expect(chunks.length).toBeGreaterThan(4);
    expect(chunks.slice(1, -1).every((chunk) => chunk.startsWith(head))).toBe(true);
    const tables = chunks.flatMap(blocks).filter((node): node is Element => node.type === 'element' && node.tagName === 'table');
    expect(tables.length).toBe(chunks.length);
    const heads = new Set(tables.map((table) => JSON.stringify(table.children.find((c) => c.type === 'element' && c.tagName === 'thead'))));
    expect(heads.size).toBe(1);
    expect(JSON.stringify(tables).match(/v\d+/g)).toEqual(rows.map((_, i) => `v${i}`));
    expect(chunks.map((chunk, i) => (i > 0 && chunk.startsWith(head) ? chunk.slice(head.length) : chunk)).join('')).toBe(text);
  });

  it.each([
    ['the delimiter row has fewer cells', '| a | b |\n|---|\n'],
    ['a paragraph runs into it', 'text\n| a | b |\n|---|---|\n'],
    ['a cell may hide a pipe', '| a \\| b | c |\n|---|---|\n'],
  ])('does not cut between rows when %s', (_case, head) => {
    const text = `${head}${Array.from({ length: 500 }, (_, i) => `| ${i} | v${i} |`).join('\n')}`;
    expect(answerChunks(text)).toEqual([text]);
  });

  it('parses into the same blocks as the whole answer, the first part about a screen', () => {
    const text = Array.from({ length: 60 }, (_, n) => section(n)).join('');
    const chunks = answerChunks(text);
    expect(chunks.join('')).toBe(text);
    expect(chunks.length).toBeGreaterThan(3);
    expect(chunks[0].length).toBeLessThanOrEqual(FIRST_CHUNK_CHARS);
    expect(chunks.slice(1, -1).every((chunk) => chunk.length <= CHUNK_CHARS)).toBe(true);
    expect(chunks.flatMap(blocks)).toEqual(blocks(text));
  });
});
