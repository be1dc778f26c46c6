// Adding, editing and removing one label: a small button that opens a field
// in place. Enter saves, Escape cancels; the focus returns to the button.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { Button } from '../widgets/Button';
import { ErrorLine } from '../widgets/ErrorLine';
import { MAX_LABEL_CHARACTERS } from './label-book';
import './labels.css';

export interface LabelEditorProps {
  label: string | undefined;
  /** What is labelled, for the buttons' names: "transaction 1a2b…3c4d". */
  subject: string;
  onSave: (label: string) => Promise<void>;
}

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'The label could not be saved. Please try again.';
}

export function LabelEditor({ label, subject, onSave }: LabelEditorProps) {
  const [text, setText] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const returnFocus = useRef(false);
  const fieldId = useId();
  const editing = text !== null;

  useEffect(() => {
    if (editing) input.current?.focus();
    else if (returnFocus.current) {
      returnFocus.current = false;
      toggle.current?.focus();
    }
  }, [editing]);

  const close = () => {
    returnFocus.current = true;
    setText(null);
    setError(null);
  };

  const save = async (value: string) => {
    setSaving(true);
    setError(null);
    try {
      await onSave(value);
      close();
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setSaving(false);
    }
  };

  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
    }
  };

  if (!editing) {
    return (
      <button
        ref={toggle}
        type="button"
        className="label-toggle"
        aria-label={`${label ? 'Edit label of' : 'Add a label to'} ${subject}`}
        onClick={() => setText(label ?? '')}
      >
        {label ? 'edit label' : 'label'}
      </button>
    );
  }
  return (
    <form
      className="label-editor"
      onSubmit={(event) => {
        event.preventDefault();
        void save(text);
      }}
    >
      <label className="label-editor-name" htmlFor={fieldId}>
        Label of {subject}
      </label>
      <div className="label-editor-line">
        <input
          ref={input}
          id={fieldId}
          className="field-input label-editor-input"
          value={text}
          maxLength={MAX_LABEL_CHARACTERS}
          placeholder="A note only this wallet sees"
          autoComplete="off"
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKey}
        />
        <Button type="submit" variant="primary" className="button-small" busy={saving} busyLabel="Saving…">
          Save
        </Button>
        {label && (
          <Button variant="danger" className="button-small" disabled={saving} onClick={() => void save('')}>
            Remove
          </Button>
        )}
        <Button className="button-small" disabled={saving} onClick={close}>
          Cancel
        </Button>
      </div>
      <ErrorLine message={error} />
    </form>
  );
}
