// Inside the wallets screen: a further wallet under the password of the open
// wallet file, with a new recovery phrase (backed up before it is added) or
// from a phrase the user already owns.
import { useMemo, useReducer, useRef, type FormEvent, type ReactNode } from 'react';
import { useBridge } from '../../bridge';
import { errorText } from '../../bridge/errors';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { WalletNameField } from '../../widgets/WalletNameField';
import { addedWalletAlias } from './added-wallet';
import { addWalletStep, EMPTY_ADD_WALLET, type AddWalletFields, type AddWalletKind } from './add-wallet-steps';
import { isAcceptedWordCount, phraseWordCount, phraseWords, typedPhraseForEngine } from './phrase-rules';
import { PhraseBackup } from './PhraseBackup';
import { PhraseTextField } from './PhraseTextField';
import './onboarding.css';

/** What the two ways of adding a wallet say and check. */
interface KindRules {
  intro: ReactNode;
  namePlaceholder?: string;
  submitLabel: string;
  busyLabel?: string;
  ready: (fields: AddWalletFields) => boolean;
  failureText: string;
  notice: (alias: string) => string;
}

const KINDS: Record<AddWalletKind, KindRules> = {
  create: {
    intro: (
      <>
        This creates a wallet with a <strong>new recovery phrase</strong>, which you will be asked to back up next. It
        uses the same password as your other wallets.
      </>
    ),
    submitLabel: 'Show recovery phrase',
    ready: (fields) => fields.password !== '',
    failureText: 'Could not create the wallet.',
    notice: (alias) => `Created “${alias}” — it is now the active wallet.`,
  },
  import: {
    intro: (
      <>
        Add a wallet you already own by its recovery phrase. It joins this app under the <strong>same password</strong>{' '}
        as your other wallets — the phrase&apos;s own wallet elsewhere is unaffected.
      </>
    ),
    namePlaceholder: 'e.g. Cold storage',
    submitLabel: 'Import wallet',
    busyLabel: 'Importing…',
    ready: (fields) => isAcceptedWordCount(phraseWordCount(fields.phrase)) && fields.password !== '',
    failureText: 'Could not import the wallet.',
    notice: (alias) => `Imported “${alias}” — it is now the active wallet. Its balance fills in as the node scans it.`,
  },
};

export interface AddWalletFormProps {
  kind: AddWalletKind;
  /** Back to the wallet list, with a notice after a wallet was added. */
  onDone: (notice?: string) => void;
}

export function AddWalletForm({ kind, onDone }: AddWalletFormProps) {
  const bridge = useBridge();
  const rules = KINDS[kind];
  const [step, dispatch] = useReducer(addWalletStep, EMPTY_ADD_WALLET);
  const { fields, busy } = step;
  const adding = useRef(false);
  const words = useMemo(() => phraseWords(fields.phrase), [fields.phrase]);
  const type = (change: Partial<AddWalletFields>) => dispatch({ type: 'typed', change });

  const add = async (phrase: string) => {
    if (adding.current) return;
    adding.current = true;
    dispatch({ type: 'adding' });
    try {
      await bridge.call('engine.addWallet', { password: fields.password, phrase, alias: fields.name });
      const state = await bridge.call('engine.getState').catch(() => null);
      onDone(rules.notice(addedWalletAlias(state, fields.name)));
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, rules.failureText) });
      adding.current = false;
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!rules.ready(fields) || busy) return;
    if (kind === 'import') {
      await add(typedPhraseForEngine(fields.phrase));
      return;
    }
    try {
      dispatch({ type: 'phraseMade', phrase: await bridge.call('engine.create') });
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, 'Could not generate a phrase.') });
    }
  };

  if (step.step === 'backup') {
    return (
      <div className="add-wallet">
        {busy ? (
          <p className="muted" role="status">
            Creating…
          </p>
        ) : null}
        <PhraseBackup words={words} onConfirmed={() => void add(fields.phrase)} onCancel={() => onDone()} cancelLabel="Back" />
      </div>
    );
  }
  return (
    <form className="add-wallet form-stack" onSubmit={(event) => void submit(event)} noValidate>
      <p className="muted">{rules.intro}</p>
      {kind === 'import' ? <PhraseTextField value={fields.phrase} onChange={(phrase) => type({ phrase })} autoFocus /> : null}
      <WalletNameField value={fields.name} onChange={(name) => type({ name })} placeholder={rules.namePlaceholder} />
      <PasswordField
        label="Your wallet password"
        value={fields.password}
        onChange={(password) => type({ password })}
        placeholder="The password you unlock with"
        autoComplete="current-password"
      />
      <ErrorLine message={step.error} />
      <div className="button-row">
        <Button onClick={() => onDone()} disabled={busy}>
          Cancel
        </Button>
        <Button
          variant="primary"
          type="submit"
          disabled={!rules.ready(fields)}
          busy={busy}
          busyLabel={rules.busyLabel}
        >
          {rules.submitLabel}
        </Button>
      </div>
    </form>
  );
}
