// Everything a journey needs, from one import.
export { APP_VERSION } from './version';
export { expectAccessible } from './axe';
export { startDevnet, type Devnet, type FundRequest } from './devnet';
export { startDevServer, devServerSupports, type DevServer } from './dev-server';
export { engineCall, engineState } from './engine';
export { expect, test } from './fixtures';
export { saveScreens } from './screenshots';
export {
  TEST_PASSWORD,
  answerQuiz,
  createWalletAndOpenHome,
  openApp,
  pointAtDevnet,
  readPhraseGrid,
  waitForHome,
  type CreatedWallet,
} from './wallet';
export { fundAndWait } from './funding';
