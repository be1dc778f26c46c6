import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { AnswerMarkdown } from './AnswerMarkdown';
import { safeLinkTarget } from './safe-link';

afterEach(cleanup);

function draw(text: string): HTMLElement {
  return render(<AnswerMarkdown text={text} />).container;
}

/** Every way the drawn answer could run code or leave the app unchecked. */
function dangers(root: HTMLElement): string[] {
  const found: string[] = [];
  for (const element of root.querySelectorAll('*')) {
    const tag = element.tagName.toLowerCase();
    if (['script', 'iframe', 'object', 'embed', 'style', 'img', 'svg', 'form', 'base', 'meta', 'link'].includes(tag)) {
      found.push(`<${tag}>`);
    }
    for (const attribute of element.attributes) {
      if (/^on/i.test(attribute.name)) found.push(`${tag}[${attribute.name}]`);
      if (['href', 'src', 'action', 'formaction', 'xlink:href'].includes(attribute.name.toLowerCase())) {
        if (!/^https?:/i.test(attribute.value)) found.push(`${tag}[${attribute.name}=${attribute.value}]`);
      }
    }
  }
  return found;
}

describe('an answer drawn from a miner', () => {
  it.each([
    ['script tag', '<script>window.pwned = 1</script> after', '<script>window.pwned = 1</script>'],
    ['image with onerror', 'see <img src=x onerror="window.pwned=1">', '<img src=x onerror="window.pwned=1">'],
    ['html block', '<div onclick="window.pwned=1">\n\nclick me\n\n</div>', '<div onclick="window.pwned=1">'],
    ['iframe', '<iframe src="javascript:alert(1)"></iframe>', '<iframe src="javascript:alert(1)"></iframe>'],
    ['svg with onload', '<svg onload="window.pwned=1"/>', '<svg onload="window.pwned=1"/>'],
  ])('shows raw HTML as text: %s', (_case, answer, shown) => {
    const root = draw(answer);
    expect(dangers(root)).toEqual([]);
    expect(root.textContent).toContain(shown);
    expect((window as { pwned?: number }).pwned).toBeUndefined();
  });

  it.each([
    ['[a](javascript:alert(1))'],
    ['[a](JaVaScRiPt:alert(1))'],
    ['[a](&#106;avascript:alert(1))'],
    ['[a](&#x6A;&#x61;vascript&#58;alert(1))'],
    ['[a](<java script:alert(1)>)'],
    ['[a](<java\tscript:alert(1)>)'],
    ['[a]( javascript:alert(1) )'],
    ['[a](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)'],
    ['[a](DATA:text/html,<script>alert(1)</script>)'],
    ['[a](vbscript:msgbox(1))'],
    ['[a](file:///etc/passwd)'],
    ['[a](/index.html?token=1)'],
    ['[a](#top)'],
    ['[a][r]\n\n[r]: javascript:alert(1)'],
    ['<javascript:alert(1)>'],
    ['![a](javascript:alert(1))'],
    ['![a](data:image/png;base64,AAAA)'],
    ['[a](mailto:someone@example.org)'],
    ['[a](irc://irc.example.org/tavro)'],
  ])('drops the target of %s', (answer) => {
    const root = draw(answer);
    expect(dangers(root)).toEqual([]);
    expect(root.querySelector('a')).toBeNull();
    expect(root.textContent).toMatch(/a|javascript/);
  });

  it.each([
    ['[site](https://example.org/a?b=c)', 'https://example.org/a?b=c'],
    ['[HTTP](HTTP://EXAMPLE.ORG)', 'HTTP://EXAMPLE.ORG'],
    ['www.example.org', 'http://www.example.org'],
    ['![chart](https://example.org/c.png)', 'https://example.org/c.png'],
  ])('keeps %s as a link opened in the browser', (answer, href) => {
    const link = draw(answer).querySelector('a')!;
    expect(link.getAttribute('href')).toBe(href);
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
  });

  it('formats the common extensions: table, strikethrough, task list, code', () => {
    const root = draw(
      '## Fees\n\n| tier | cost |\n|---|---:|\n| 0 | 0.8 |\n\n~~old~~ new\n\n- [x] sealed\n- [ ] answered\n\n```\nlet a = 1;\n```',
    );
    expect(root.querySelector('h2')?.textContent).toBe('Fees');
    expect(root.querySelectorAll('.md-table-frame table td')).toHaveLength(2);
    expect(root.querySelector('del')?.textContent).toBe('old');
    const boxes = root.querySelectorAll<HTMLInputElement>('input[type="checkbox"]');
    expect([...boxes].map((box) => [box.checked, box.disabled, box.getAttribute('aria-label')])).toEqual([
      [true, true, 'Done'],
      [false, true, 'To do'],
    ]);
    expect(root.querySelector('pre code')?.textContent).toBe('let a = 1;\n');
  });

  it.each([
    ['a 1 MB answer', 'word '.repeat(200_000) + 'END', 'END'],
    ['a table of 5,000 rows', `| n | v |\n|---|---|\n${Array.from({ length: 5000 }, (_, i) => `| ${i} | v${i} |`).join('\n')}`, 'v4999'],
    ['lists nested 30 deep', Array.from({ length: 30 }, (_, i) => `${'  '.repeat(i)}- level ${i}`).join('\n'), 'level 29'],
    ['lists nested 500 deep', Array.from({ length: 500 }, (_, i) => `${'  '.repeat(i)}- level ${i}`).join('\n'), 'level 499'],
    ['quotes nested 5,000 deep', `${'>'.repeat(5000)} deepest`, 'deepest'],
    ['quotes nested 100,000 deep', `${'> '.repeat(100_000)}deepest`, 'deepest'],
    ['invalid Markdown', '**bold _both* ends_ [link]( `tick ``` |a|\n|-|\n<<<>>> &#xFFFFFFF; &bogus;', 'tick'],
  ])('draws %s without failing', async (_case, answer, last) => {
    const root = draw(answer);
    // Long answers are drawn a slice at a time.
    await waitFor(() => expect(root.textContent).toContain(last), { timeout: 20_000 });
    expect(dangers(root)).toEqual([]);
  }, 30_000);
});

describe('nesting', () => {
  const nested = (depth: number) => Array.from({ length: depth }, (_, i) => `${'  '.repeat(i)}- l${i}`).join('\n');

  it.each([
    ['lists nested 32 deep', nested(32), 32],
    ['list markers on one line', `${'- '.repeat(32)}x`, 32],
    ['numbered markers on one line', `${'1. '.repeat(32)}x`, 32],
  ])('formats %s', (_case, text, lists) => {
    expect(draw(text).querySelectorAll('ul, ol')).toHaveLength(lists);
  });

  it.each([
    ['lists nested 33 deep', `${nested(33)}\n\n**kept**`],
    ['3,200 list markers on one line', `${'- '.repeat(3200)}**kept**`],
    ['3,200 numbered markers on one line', `${'1. '.repeat(3200)}**kept**`],
    ['a link inside a 500-deep quote', `${'> '.repeat(500)}[**kept**](https://example.org)`],
  ])('shows %s as plain text', async (_case, text) => {
    const root = draw(text);
    await waitFor(() => expect(root.textContent).toContain('**kept**'));
    expect(root.querySelector('ul, ol, blockquote, a')).toBeNull();
    expect(root.textContent).toBe(text);
  });
});

describe('link targets', () => {
  it.each([
    ['https://a.example/x', 'https://a.example/x'],
    ['HTTPS://A.EXAMPLE', 'HTTPS://A.EXAMPLE'],
    // Schemes the window's host would not open show as text.
    ['mailto:a@b.example', ''],
    ['IRCS://irc.example', ''],
    ['xmpp:someone@example.org', ''],
    ['file:///etc/passwd', ''],
    ['data:text/html,<b>x</b>', ''],
    ['https://', ''],
    ['javascript:alert(1)', ''],
    ['jav&#x09;ascript:alert(1)', ''],
    ['\u0000javascript:alert(1)', ''],
    ['ftp://files.example', ''],
    ['relative/path:with-colon', ''],
    ['?q=a:b', ''],
    ['//evil.example/x', ''],
    ['', ''],
  ])('%j → %j', (url, kept) => {
    expect(safeLinkTarget(url)).toBe(kept);
  });
});
