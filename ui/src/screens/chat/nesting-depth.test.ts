import { describe, expect, it } from 'vitest';
import { MAX_FORMATTED_DEPTH, formattable, nestingDepth } from './nesting-depth';

describe('the nesting depth of an answer', () => {
  it.each([
    ['plain prose', 'One line.\nTwo lines.', 0],
    ['a quote in a quote', '> > quoted', 2],
    ['indented list', '- a\n    - b\n        - c', 5],
    ['tab indentation', '\t\t- x', 5],
    ['list markers on one line', '- - - x', 3],
    ['star and plus markers', '* + * x', 3],
    ['numbered markers on one line', '1. 2) 3. x', 3],
    ['quotes and lists mixed', '> - > 1. > x', 5],
    ['a marker alone ends its line', '- -', 2],
    ['a thematic break is no marker', '---', 0],
    ['a decimal is no marker', '1.5 apples', 0],
    ['ten digits are no marker', '1234567890. x', 0],
    ['a dash touching a word is no marker', '-x and *y*', 0],
    ['code inside a fence is not counted', '```\n' + ' '.repeat(200) + 'x\n- - - - -\n```\nafter', 0],
    ['an unclosed fence hides the rest', '```\n' + '>'.repeat(99), 0],
  ])('%s', (_case, text, depth) => {
    expect(nestingDepth(text)).toBe(depth);
  });

  // Answers a miner could send to freeze the page: each must be refused
  // formatting whatever its shape.
  it.each([
    ['3,200 list markers on one line', `${'- '.repeat(3200)}x`],
    ['3,200 numbered markers on one line', `${'1. '.repeat(3200)}x`],
    ['3,200 closing-paren markers', `${'9) '.repeat(3200)}x`],
    ['quotes and markers alternating', `${'> * '.repeat(1600)}x`],
    ['a link inside a 500-deep quote', `${'> '.repeat(500)}[a](https://example.org)`],
    ['quote markers without their space', `${'>- '.repeat(2000)}x`],
    ['one deep line among shallow ones', `intro\n\n${'- '.repeat(40)}x\n\nend`],
  ])('%s is too deep to format', (_case, text) => {
    expect(nestingDepth(text)).toBeGreaterThan(MAX_FORMATTED_DEPTH);
    expect(formattable(text)).toBe(false);
  });
});
