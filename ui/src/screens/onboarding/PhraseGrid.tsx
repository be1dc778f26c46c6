// The words of a recovery phrase, numbered, in three columns.
export function PhraseGrid({ words }: { words: string[] }) {
  return (
    <ol className="phrase-grid" aria-label="Recovery phrase">
      {words.map((word, i) => (
        <li key={i} className="phrase-word">
          <span className="phrase-number">{i + 1}.</span> <span className="phrase-text">{word}</span>
        </li>
      ))}
    </ol>
  );
}
