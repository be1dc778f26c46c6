import { describe, expect, it } from 'vitest';
import type { ConsolidateRun } from '../../bridge';
import { connectionBadge } from './connection-badge';
import { consolidationBannerText, walletCountBadge, walletSwitcherTooltip, walletTotalLine } from './header-texts';
import { inactivityDelayMs, inactivityLockArmed } from './inactivity-lock';
import { afterOpen, rootScreen, type RootScreen, type StartState } from './root-screen';

describe('connectionBadge', () => {
  it.each([
    ['connected', true, 'SYNCED', 'good', false],
    ['connected', false, 'SYNCING', 'warning', false],
    ['connecting', false, 'CONNECTING', 'warning', true],
    ['connecting', true, 'CONNECTING', 'warning', true],
    ['disconnected', false, 'OFFLINE', 'error', false],
    ['disconnected', true, 'OFFLINE', 'error', false],
  ] as const)('%s, synced %s → %s', (conn, synced, label, tone, pulse) => {
    expect(connectionBadge(conn, synced)).toEqual({ label, tone, pulse });
  });
});

describe('inactivityLockArmed', () => {
  it.each([
    ['home', 5, false, true],
    ['home', 1, false, true],
    ['home', 0, false, false],
    ['home', 5, true, false],
    ['unlock', 5, false, false],
    ['onboarding', 5, false, false],
    ['loading', 5, false, false],
  ] as const)('screen %s, %s min, consolidating %s → %s', (screen, autoLockMinutes, isConsolidating, armed) => {
    expect(inactivityLockArmed({ screen, autoLockMinutes, isConsolidating })).toBe(armed);
  });

  it('counts minutes in ms', () => {
    expect(inactivityDelayMs(1)).toBe(60_000);
    expect(inactivityDelayMs(1440)).toBe(86_400_000);
  });
});

describe('wallet switcher texts', () => {
  const ticker = { lastPrice: '0.5', priceInt: '5', priceScale: 1, changePercent: '' };
  it.each([
    [1, 123_456_789_012n, null, '1 wallet', '1,234.5678 TVO total', 'Manage your wallets — rename, add or import another'],
    [3, 250_000_000n, null, '3 wallets', '2.5 TVO all wallets', 'Switch between your 3 wallets, rename, add or remove them'],
    [2, 200_000_000n, ticker, '2 wallets', '2 TVO all wallets · $1.00', 'Switch between your 2 wallets, rename, add or remove them'],
    [1, 0n, null, '1 wallet', '0 TVO total', 'Manage your wallets — rename, add or import another'],
  ])('%s wallets, %s tavi', (count, total, market, badge, line, tooltip) => {
    expect(walletCountBadge(count)).toBe(badge);
    expect(walletTotalLine(count, total, market)).toBe(line);
    expect(walletSwitcherTooltip(count)).toBe(tooltip);
  });
});

describe('consolidationBannerText', () => {
  const run = (round: number, roundsEstimate: number, txsSubmitted: number): ConsolidateRun => ({
    running: true,
    round,
    roundsEstimate,
    startCount: 921,
    remaining: 130,
    txsSubmitted,
    txsFailed: 0,
    txids: [],
    feePaidTavi: '0',
    startedAt: 0,
    lastError: null,
    stopRequested: false,
    phase: 'submitting',
  });
  it.each([
    [run(1, 3, 0), 'Consolidating · round 1/3 · 0 txs'],
    [run(2, 2, 1), 'Consolidating · round 2/3 · 1 tx'],
    [run(1, 1, 12), 'Consolidating · round 1/1 · 12 txs'],
  ])('%#', (value, progress) => {
    expect(consolidationBannerText(value)).toEqual({ progress, coins: '921 → 130 UTXOs' });
  });
});

describe('rootScreen', () => {
  it.each<[StartState, boolean, RootScreen]>([
    [{ phase: 'loading' }, true, 'loading'],
    [{ phase: 'failed', message: 'x' }, true, 'error'],
    [{ phase: 'ready', walletExists: false }, false, 'onboarding'],
    [{ phase: 'ready', walletExists: true }, false, 'unlock'],
    [{ phase: 'ready', walletExists: false }, true, 'home'],
    [{ phase: 'ready', walletExists: true }, true, 'home'],
  ])('%j, open %s → %s', (start, isOpen, screen) => {
    expect(rootScreen(start, isOpen)).toBe(screen);
  });

  it('remembers a wallet file once a wallet was open, so a lock leads to unlock', () => {
    const fresh: StartState = { phase: 'ready', walletExists: false };
    expect(afterOpen(fresh, false)).toBe(fresh);
    const opened = afterOpen(fresh, true);
    expect(rootScreen(opened, false)).toBe('unlock');
    expect(afterOpen(opened, true)).toBe(opened);
    expect(afterOpen({ phase: 'loading' }, true)).toEqual({ phase: 'loading' });
  });
});
