// The content AppRoot shows on the home screen, between the consolidation
// banner and the footer. It receives `onOpen` to open an overlay.
export { WalletOverview as HomeScreen } from '../overview/WalletOverview';
