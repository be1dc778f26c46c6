// From no wallet on this computer to an open one: welcome, then create,
// import or restore. Each flow's cancel returns to the welcome panel.
import { useState } from 'react';
import { CreateWalletFlow } from './CreateWalletFlow';
import { ImportPhraseForm } from './ImportPhraseForm';
import { RestoreFileForm } from './RestoreFileForm';
import { WelcomePanel, type WayIn } from './WelcomePanel';
import './onboarding.css';

export function OnboardingFlow({ onFinished }: { onFinished: () => void }) {
  const [step, setStep] = useState<'welcome' | WayIn>('welcome');
  const back = () => setStep('welcome');
  switch (step) {
    case 'create':
      return <CreateWalletFlow onFinished={onFinished} onCancel={back} />;
    case 'import':
      return <ImportPhraseForm onFinished={onFinished} onCancel={back} />;
    case 'restore':
      return <RestoreFileForm onFinished={onFinished} onCancel={back} />;
    default:
      return <WelcomePanel onChoose={setStep} />;
  }
}
