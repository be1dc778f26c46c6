// A labelled password input: never spell-checked or auto-capitalised, and
// told to the browser as a current or a new password for autofill.
import { TextField, type TextFieldProps } from './TextField';

export interface PasswordFieldProps extends Omit<TextFieldProps, 'type'> {
  /** "new-password" for a password being chosen. */
  autoComplete?: 'current-password' | 'new-password';
}

export function PasswordField({ autoComplete = 'current-password', ...rest }: PasswordFieldProps) {
  return <TextField {...rest} type="password" autoComplete={autoComplete} autoCapitalize="off" autoCorrect="off" />;
}
