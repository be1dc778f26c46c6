import { describe, expect, it } from 'vitest';
import { IN_PAGE_CHARS, previewLength } from './answer-preview';

const filler = (chars: number) => `${'word '.repeat(Math.ceil(chars / 5)).slice(0, chars)}\n\n`;

describe('the part of a long answer formatted at once', () => {
  it.each([
    ['before the next heading', `${filler(100)}## Next\n${'x'.repeat(IN_PAGE_CHARS)}`, '## Next'],
    ['before a fence', `${filler(100)}\`\`\`\ncode\n\n\ncode\n\`\`\`\nafter`, '```\ncode'],
    ['before the last block that starts in reach', `${filler(100)}second\n\n${'y'.repeat(IN_PAGE_CHARS)}\n\nthird`, 'yyy'],
    ['after a list, before a paragraph at the margin', `- one\n\n- two\n\nprose ${'x'.repeat(IN_PAGE_CHARS)}`, 'prose'],
  ])('cuts %s', (_case, text, startsWith) => {
    expect(text.slice(previewLength(text)).startsWith(startsWith)).toBe(true);
  });

  it.each([
    ['no blank line at all', 'x'.repeat(IN_PAGE_CHARS * 2)],
    ['a list item after a blank line', `- one\n\n- two ${'x'.repeat(IN_PAGE_CHARS)}`],
    ['an indented continuation', `- one\n\n  still one ${'x'.repeat(IN_PAGE_CHARS)}`],
    ['blank lines inside a fence', `\`\`\`\na\n\nb\n\nc${'x'.repeat(IN_PAGE_CHARS)}`],
    ['a numbered item', `1. one\n\n2) two${'x'.repeat(IN_PAGE_CHARS)}`],
  ])('makes no cut at %s', (_case, text) => {
    expect(previewLength(text)).toBe(0);
  });
});
