// Keeps the overview's received and sent lists fresh: a visible refresh when
// it appears or the wallet changes, a silent one every 15 s and on demand.
// Fingerprints keep an unchanged list (and its rows) from being redrawn, and a
// 250 ms delay keeps quick repeat refreshes from flashing the busy state.

import type { ActivityEntry, ReceivedEntry } from '../../bridge';
import { receivedFingerprint, sentFingerprint } from './overview-lists';

export const REFRESH_EVERY_MS = 15_000;
export const SPINNER_DELAY_MS = 250;
export const SENT_LIMIT = 50;
export const ACTIVITY_FALLBACK = 'Could not load activity.';

/** What the overview draws its lists from. */
export interface OverviewLists {
  sent: readonly ActivityEntry[];
  received: readonly ReceivedEntry[];
  /** The last refresh's failure. */
  error: string | null;
  /** A visible refresh is running (busy dot, dimmed rows). */
  loading: boolean;
  /** A refresh has finished since the wallet was adopted. */
  loadedOnce: boolean;
}

/** The engine reads a refresh makes. */
export interface RefreshSource {
  isOpen(): boolean;
  history(limit: number): Promise<ActivityEntry[]>;
  receivedEntries(): Promise<ReceivedEntry[]>;
  /** Started and left running; failures stay inside the engine. */
  refreshBalanceFromUtxos(): Promise<unknown>;
  refreshWalletTotals(): Promise<unknown>;
}

export const EMPTY_LISTS: OverviewLists = { sent: [], received: [], error: null, loading: false, loadedOnce: false };

export class OverviewRefresher {
  private lists: OverviewLists = EMPTY_LISTS;
  private sentKey: string | null = null;
  private receivedKey: string | null = null;
  private running = 0;
  private spinner: ReturnType<typeof setTimeout> | null = null;
  private repeat: ReturnType<typeof setInterval> | null = null;
  /** Bumped by restart and stop: answers of an older refresh are dropped,
   *  so one wallet's history never lands on another's overview. */
  private generation = 0;

  constructor(
    private readonly source: RefreshSource,
    private readonly onChange: (lists: OverviewLists) => void,
  ) {}

  get current(): OverviewLists {
    return this.lists;
  }

  /** Starts afresh for the wallet now active: empty lists, a visible refresh
   *  and the 15-second silent refresh. */
  restart(): void {
    this.stop();
    this.sentKey = null;
    this.receivedKey = null;
    this.set(EMPTY_LISTS);
    this.repeat = setInterval(() => void this.refresh(false), REFRESH_EVERY_MS);
    void this.refresh(true);
  }

  /** Ends the timers; answers still on their way are ignored. */
  stop(): void {
    this.generation += 1;
    this.running = 0;
    this.cancelSpinner();
    if (this.repeat !== null) clearInterval(this.repeat);
    this.repeat = null;
  }

  /** A visible refresh always runs; a silent one only when none is running. */
  async refresh(visible: boolean): Promise<void> {
    if (!this.source.isOpen()) return;
    if (!visible && this.running > 0) return;
    const generation = this.generation;
    const current = () => generation === this.generation;
    this.running += 1;
    if (visible) {
      if (!this.lists.loadedOnce) {
        this.set({ ...this.lists, loading: true });
      } else {
        this.cancelSpinner();
        this.spinner = setTimeout(() => {
          this.spinner = null;
          if (current()) this.set({ ...this.lists, loading: true });
        }, SPINNER_DELAY_MS);
      }
    }
    this.source.refreshBalanceFromUtxos().catch(() => {});
    this.source.refreshWalletTotals().catch(() => {});
    let error: string | null = null;
    try {
      const sent = await this.source.history(SENT_LIMIT);
      if (!current()) return;
      this.takeSent(sent);
      const received = await this.source.receivedEntries();
      if (!current()) return;
      this.takeReceived(received);
    } catch (failure) {
      if (!current()) return;
      error = failure instanceof Error && failure.message ? failure.message : ACTIVITY_FALLBACK;
    }
    this.running -= 1;
    const done = this.running === 0;
    if (done) this.cancelSpinner();
    this.set({ ...this.lists, error, loadedOnce: true, loading: done ? false : this.lists.loading });
  }

  private takeSent(sent: ActivityEntry[]): void {
    const key = sentFingerprint(sent);
    if (key === this.sentKey) return;
    this.sentKey = key;
    this.set({ ...this.lists, sent });
  }

  private takeReceived(received: ReceivedEntry[]): void {
    const key = receivedFingerprint(received);
    if (key === this.receivedKey) return;
    this.receivedKey = key;
    this.set({ ...this.lists, received });
  }

  private cancelSpinner(): void {
    if (this.spinner !== null) clearTimeout(this.spinner);
    this.spinner = null;
  }

  private set(next: OverviewLists): void {
    const previous = this.lists;
    if (
      next.sent === previous.sent &&
      next.received === previous.received &&
      next.error === previous.error &&
      next.loading === previous.loading &&
      next.loadedOnce === previous.loadedOnce
    ) {
      return;
    }
    this.lists = next;
    this.onChange(next);
  }
}
