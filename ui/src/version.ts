// The program's version, from the repository's VERSION file (the build
// defines it; the native side reads the same file).

declare const __APP_VERSION__: string;

export const APP_VERSION: string = __APP_VERSION__;
