import { describe, expect, it } from 'vitest';
import {
  backupFileProblem,
  drawQuizPositions,
  isRestoreText,
  looksBinary,
  phraseWordCount,
  quizAnswered,
  typedPhraseForEngine,
  wordCountLine,
} from './phrase-rules';

const WORDS = Array.from({ length: 24 }, (_, i) => `word${String.fromCharCode(97 + i)}`);

describe('phraseWordCount and wordCountLine', () => {
  it.each([
    ['', 0, '0 words'],
    ['   \n\t ', 0, '0 words'],
    ['abandon', 1, '1 word (expected 12 or 24)'],
    [Array(12).fill('abandon').join(' '), 12, '12 words'],
    [`  ${Array(12).fill('Abandon').join('  \n ')}\r\n`, 12, '12 words'],
    [Array(13).fill('abandon').join(' '), 13, '13 words (expected 12 or 24)'],
    [Array(24).fill('abandon').join('\n'), 24, '24 words'],
    ['x'.repeat(10_000), 1, '1 word (expected 12 or 24)'],
  ])('%j', (text, count, line) => {
    expect(phraseWordCount(text)).toBe(count);
    expect(wordCountLine(count)).toBe(line);
  });

  it('folds capitals of a pasted phrase and leaves spacing to the engine', () => {
    expect(typedPhraseForEngine(' Abandon\nABOUT ')).toBe(' abandon\nabout ');
  });
});

describe('drawQuizPositions', () => {
  it('gives two distinct sorted positions inside the phrase, for any random draw', () => {
    const draws = [0, 0.3, 0.5, 0.999999];
    for (const a of draws) {
      for (const b of draws) {
        const values = [a, b];
        const [first, second] = drawQuizPositions(24, () => values.shift()!);
        expect(first).toBeLessThan(second);
        expect(first).toBeGreaterThanOrEqual(0);
        expect(second).toBeLessThan(24);
      }
    }
  });

  it('reaches every pair over many draws (uniform choice)', () => {
    const seen = new Set<string>();
    for (let i = 0; i < 20_000; i++) seen.add(drawQuizPositions(4).join(','));
    expect([...seen].sort()).toEqual(['0,1', '0,2', '0,3', '1,2', '1,3', '2,3']);
  });
});

describe('quizAnswered', () => {
  it.each([
    [['worda', 'wordx'], true],
    [['  WordA ', '\twordX\n'], true],
    [['worda', 'wordb'], false],
    [['wordx', 'worda'], false],
    [['worda', ''], false],
  ])('%j', (typed, ok) => {
    expect(quizAnswered(WORDS, [0, 23], typed)).toBe(ok);
  });
});

describe('backupFileProblem', () => {
  it.each([
    [WORDS, null],
    [WORDS.slice(0, 12), 'That file has 12 words, not 24.'],
    [['one'], 'That file has 1 word, not 24.'],
    [[], 'That file has 0 words, not 24.'],
    [[...WORDS.slice(1), 'zzz'], 'That file does not match this phrase. Pick the one you just saved.'],
  ])('%#', (fileWords, problem) => {
    expect(backupFileProblem(WORDS, fileWords)).toBe(problem);
  });
});

describe('isRestoreText', () => {
  it.each([
    ['0123456789abcde', false],
    ['0123456789abcdef', true],
    ['0123 4567\n89AB\r\ncdef', true],
    ['0123456789abcdeg', false],
    ['', false],
    ['0x0123456789abcdef', false],
  ])('%j → %s', (text, ok) => {
    expect(isRestoreText(text)).toBe(ok);
  });
});

describe('looksBinary', () => {
  it.each([
    ['abc\r\n\tdef', false],
    ['PK\u0003\u0004', true],
    ['\u0000', true],
    ['caf\ufffd', true],
  ])('%j → %s', (text, binary) => {
    expect(looksBinary(text)).toBe(binary);
  });
});
