// The five root screens and the overlays in front of home.

export type RootScreen = 'loading' | 'error' | 'onboarding' | 'unlock' | 'home';

export type OverlayName = 'settings' | 'send' | 'receive' | 'consolidate' | 'addresses' | 'chat';
