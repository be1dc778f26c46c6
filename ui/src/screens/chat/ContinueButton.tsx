// Under the last answer when it looks cut at its token cap: a paid follow-up
// that asks the model to go on.

import { Button } from '../../widgets/Button';
import { CONTINUE_TOOLTIP, tvoText } from './chat-texts';

export interface ContinueButtonProps {
  costTavi: string;
  enabled: boolean;
  onContinue: () => void;
}

export function ContinueButton({ costTavi, enabled, onContinue }: ContinueButtonProps) {
  return (
    <Button className="chat-continue button-small" disabled={!enabled} title={CONTINUE_TOOLTIP} onClick={onContinue}>
      Continue ↓ · {tvoText(costTavi)} TVO
    </Button>
  );
}
