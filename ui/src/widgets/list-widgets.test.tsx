import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Pager } from './Pager';
import { SearchBox, matchCountText } from './SearchBox';
import { TypeFilter } from './TypeFilter';

afterEach(cleanup);

function StatefulPager({ start, count }: { start: number; count: number }) {
  const [page, setPage] = useState(start);
  return <Pager page={page} pageCount={count} onPage={setPage} />;
}

const current = () => screen.getByRole('button', { current: 'page' }).textContent;
const goTo = () => screen.getByRole('textbox', { name: /^Go to page/ }) as HTMLInputElement;

describe('Pager', () => {
  it('draws nothing for a single page', () => {
    const { container } = render(<Pager page={1} pageCount={1} onPage={() => {}} />);
    expect(container.innerHTML).toBe('');
  });

  it.each([
    [1, ['First page', 'Previous page']],
    [10, ['Next page', 'Last page']],
    [5, []],
  ])('on page %i of 10 disables %j', (page, disabled) => {
    render(<Pager page={page} pageCount={10} onPage={() => {}} />);
    const names = screen
      .getAllByRole('button')
      .filter((button) => (button as HTMLButtonElement).disabled)
      .map((button) => button.getAttribute('aria-label'));
    expect(names).toEqual(disabled);
    expect(current()).toBe(String(page));
  });

  it('moves by the arrows and the page buttons', () => {
    render(<StatefulPager start={1} count={10} />);
    fireEvent.click(screen.getByRole('button', { name: 'Last page' }));
    expect(current()).toBe('10');
    fireEvent.click(screen.getByRole('button', { name: 'Previous page' }));
    fireEvent.click(screen.getByRole('button', { name: 'Page 7' }));
    expect(current()).toBe('7');
  });

  it('goes to a typed page on Enter, clamped, keeping only digits, then empties the field', () => {
    render(<StatefulPager start={2} count={10} />);
    expect(goTo().placeholder).toBe('2');
    expect(goTo().title).toBe('Type a page and press Enter (1 to 10)');
    fireEvent.change(goTo(), { target: { value: '4x2' } });
    expect(goTo().value).toBe('42');
    fireEvent.keyDown(goTo(), { key: 'Enter' });
    expect(current()).toBe('10');
    expect(goTo().value).toBe('');
    fireEvent.change(goTo(), { target: { value: '3' } });
    fireEvent.keyDown(goTo(), { key: 'Escape' });
    expect(goTo().value).toBe('');
    fireEvent.keyDown(goTo(), { key: 'Enter' });
    expect(current()).toBe('10');
  });
});

describe('SearchBox', () => {
  it.each([
    [0, 'no match'],
    [1, '1 match'],
    [2, '2 matches'],
  ])('counts %i as %s', (count, text) => {
    expect(matchCountText(count)).toBe(text);
  });

  it('offers "Clear search" and the count only while it holds text', () => {
    const onChange = vi.fn();
    const { rerender } = render(<SearchBox value="" onChange={onChange} matches={40} />);
    expect(screen.queryByRole('button', { name: 'Clear search' })).toBeNull();
    expect(screen.queryByText('40 matches')).toBeNull();
    rerender(<SearchBox value="ab" onChange={onChange} matches={1} />);
    expect(screen.getByText('1 match')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(onChange).toHaveBeenCalledWith('');
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Search id or label' }));
  });
});

describe('TypeFilter', () => {
  it('disables an empty choice unless it is the selected one, and marks the selected one pressed', () => {
    const onChange = vi.fn();
    const options = [
      { key: 'all', label: 'all', count: 3 },
      { key: 'mining', label: 'mining', count: 0 },
      { key: 'received', label: 'received', count: 0 },
    ] as const;
    render(<TypeFilter value="received" onChange={onChange} options={options} />);
    const chips = screen.getAllByRole('button');
    expect(chips.map((chip) => [chip.textContent, (chip as HTMLButtonElement).disabled, chip.getAttribute('aria-pressed')])).toEqual([
      ['all3', false, 'false'],
      ['mining0', true, 'false'],
      ['received0', false, 'true'],
    ]);
    fireEvent.click(chips[0]);
    expect(onChange).toHaveBeenCalledWith('all');
    expect(screen.getByRole('group', { name: 'Filter by type' })).toBeTruthy();
  });
});
