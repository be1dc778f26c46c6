// From no wallet on this computer to an open one, after which the root shows
// home: welcome, then create, import or restore. Each flow's cancel returns
// to the welcome panel.
import { useState } from 'react';
import { CreateWalletFlow } from './CreateWalletFlow';
import { ImportPhraseForm } from './ImportPhraseForm';
import { RestoreFileForm } from './RestoreFileForm';
import { WelcomePanel, type WayIn } from './WelcomePanel';
import './onboarding.css';

export function OnboardingFlow() {
  const [step, setStep] = useState<'welcome' | WayIn>('welcome');
  const back = () => setStep('welcome');
  switch (step) {
    case 'create':
      return <CreateWalletFlow onCancel={back} />;
    case 'import':
      return <ImportPhraseForm onCancel={back} />;
    case 'restore':
      return <RestoreFileForm onCancel={back} />;
    default:
      return <WelcomePanel onChoose={setStep} />;
  }
}
