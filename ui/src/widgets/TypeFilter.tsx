// The row of chips that narrows a transaction list to one kind of entry.
import { Chip } from './Chip';
import './list-widgets.css';

export interface TypeFilterOption<K extends string> {
  key: K;
  label: string;
  /** Entries of this kind in the whole list. */
  count: number;
}

export interface TypeFilterProps<K extends string> {
  value: K;
  onChange: (key: K) => void;
  options: readonly TypeFilterOption<K>[];
}

/** A choice with no entries cannot be picked, unless it is the one picked. */
export function chipDisabled<K extends string>(option: TypeFilterOption<K>, value: K): boolean {
  return option.count === 0 && option.key !== value;
}

export function TypeFilter<K extends string>({ value, onChange, options }: TypeFilterProps<K>) {
  return (
    <div className="type-filter" role="group" aria-label="Filter by type">
      {options.map((option) => (
        <Chip
          key={option.key}
          label={option.label}
          count={option.count}
          pressed={option.key === value}
          disabled={chipDisabled(option, value)}
          onClick={() => onChange(option.key)}
        />
      ))}
    </div>
  );
}
