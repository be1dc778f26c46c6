// The search above a list, by transaction id or label: the typed text, a
// clear button and how many entries match.
import { useRef } from 'react';
import './list-widgets.css';

export interface SearchBoxProps {
  value: string;
  onChange: (query: string) => void;
  /** Entries matching the current text. */
  matches: number;
}

/** "no match", "1 match" or "{n} matches". */
export function matchCountText(matches: number): string {
  if (matches === 0) return 'no match';
  return `${matches} ${matches === 1 ? 'match' : 'matches'}`;
}

export function SearchBox({ value, onChange, matches }: SearchBoxProps) {
  const input = useRef<HTMLInputElement>(null);
  const clear = () => {
    onChange('');
    input.current?.focus();
  };
  return (
    <div className="search-box">
      <div className="search-field">
        <input
          ref={input}
          type="text"
          value={value}
          onChange={(event) => onChange(event.target.value)}
          placeholder="Search id or label"
          aria-label="Search id or label"
          spellCheck={false}
          autoComplete="off"
          autoCapitalize="off"
        />
        {value !== '' && (
          <button type="button" className="search-clear" aria-label="Clear search" onClick={clear}>
            clear
          </button>
        )}
      </div>
      <p className="search-count" aria-live="polite">
        {value !== '' ? matchCountText(matches) : ''}
      </p>
    </div>
  );
}
