// A wallet's name being edited in place.

import { useState } from 'react';
import { Button } from '../../widgets/Button';
import { WALLET_NAME_MAX } from '../../widgets/WalletNameField';

/** The name as an input: Enter or "Save" saves, Escape leaves it as it was. */
export function WalletRenameField({
  alias,
  onSave,
  onCancel,
}: {
  alias: string;
  onSave: (alias: string) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState(alias);
  return (
    <span className="wallet-rename">
      <input
        className="field-input wallet-rename-input"
        value={text}
        maxLength={WALLET_NAME_MAX}
        autoFocus
        aria-label="Wallet name"
        spellCheck={false}
        autoComplete="off"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') onSave(text);
          if (event.key === 'Escape') {
            // Escape leaves the name, not the dialog.
            event.stopPropagation();
            onCancel();
          }
        }}
      />
      <Button variant="primary" className="button-small" onClick={() => onSave(text)}>
        Save
      </Button>
    </span>
  );
}
