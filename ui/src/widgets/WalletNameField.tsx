// The optional name of a new wallet; an empty name lets the engine name it.
import { TextField } from './TextField';

export const WALLET_NAME_MAX = 40;

export interface WalletNameFieldProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  autoFocus?: boolean;
}

export function WalletNameField({ value, onChange, placeholder = 'e.g. Mining payouts', autoFocus }: WalletNameFieldProps) {
  return (
    <TextField
      label="Wallet name (optional)"
      value={value}
      onChange={onChange}
      placeholder={placeholder}
      maxLength={WALLET_NAME_MAX}
      autoComplete="off"
      autoFocus={autoFocus}
    />
  );
}
