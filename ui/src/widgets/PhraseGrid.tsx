// The words of a recovery phrase in a three-column grid, each numbered from
// 1. A list of single words: a screen reader reads them one at a time when
// asked, never the whole phrase as one announcement.
import './phrase-grid.css';

export interface PhraseGridProps {
  words: readonly string[];
  label?: string;
}

export function PhraseGrid({ words, label = 'Recovery phrase' }: PhraseGridProps) {
  return (
    <ol className="phrase-grid" aria-label={label}>
      {words.map((word, index) => (
        <li key={index} className="phrase-word">
          <span className="phrase-number" aria-hidden="true">
            {index + 1}.
          </span>
          <span className="phrase-text">{word}</span>
        </li>
      ))}
    </ol>
  );
}
