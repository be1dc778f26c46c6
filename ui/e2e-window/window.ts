// The real tavro-wallet window under automation: WebKitWebDriver started
// under `dbus-run-session -- xvfb-run -a` with throwaway HOME and XDG
// folders, a session that launches the host with --automation, and helpers
// for journeys (find, click, type, wait, screenshot, engine calls).
// TAVRO_BIN_DIR picks the programs; TAVRO_ASSETS_DIR, when set, a UI build
// to serve in place of the embedded one.

import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binDir, freePort, Program, type Devnet } from './processes';
import { driverReady, Element, WebDriverSession } from './webdriver';

export interface WindowOptions {
  /** Point a new wallet at this devnet (--default-node, --devnet-web). */
  devnet?: Devnet;
  /** More host flags. */
  args?: string[];
  /** Reuse the folders of an earlier window (its wallet file and store). */
  home?: string;
  /** Longest wait of the finding and waiting helpers, in ms (default 15 s). */
  timeoutMs?: number;
}

export class TavroWindow {
  private constructor(
    readonly session: WebDriverSession,
    private readonly driver: Program,
    /** Root of HOME and the XDG folders of this window. */
    readonly home: string,
    private readonly ownsHome: boolean,
    readonly timeoutMs: number,
  ) {}

  /** The wallet's data folder (store.db, the wallet file, downloads). */
  get dataDir(): string {
    return join(this.home, 'data', 'tavro-wallet');
  }

  /** Output of the driver and the host so far, for failure messages. */
  get output(): string {
    return this.driver.output;
  }

  static async open(options: WindowOptions = {}): Promise<TavroWindow> {
    const home = options.home ?? mkdtempSync(join(tmpdir(), 'tavro-window-'));
    for (const folder of ['home', 'data', 'config', 'cache', 'run']) mkdirSync(join(home, folder), { recursive: true });
    chmodSync(join(home, 'run'), 0o700);
    const port = await freePort();
    const driver = new Program(
      spawn(
        'dbus-run-session',
        ['--', 'xvfb-run', '-a', '-s', '-screen 0 1280x800x24', 'WebKitWebDriver', `--port=${port}`],
        {
          detached: true, // its own process group, stopped as one
          stdio: ['ignore', 'pipe', 'pipe'],
          env: {
            PATH: process.env.PATH,
            HOME: join(home, 'home'),
            XDG_DATA_HOME: join(home, 'data'),
            XDG_CONFIG_HOME: join(home, 'config'),
            XDG_CACHE_HOME: join(home, 'cache'),
            XDG_RUNTIME_DIR: join(home, 'run'),
            NO_AT_BRIDGE: '1',
          },
        },
      ),
    );
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitUntil(() => driverReady(base), 'WebKitWebDriver to listen', 30_000, driver);
      const args = ['--automation', ...(options.args ?? [])];
      // A fresh UI build instead of the one embedded at link time.
      if (process.env.TAVRO_ASSETS_DIR) args.push('--assets-dir', process.env.TAVRO_ASSETS_DIR);
      if (options.devnet) {
        args.push('--default-node', options.devnet.rpcUrl, '--default-network', 'devnet');
        args.push('--devnet-web', options.devnet.webUrl);
      }
      const session = await WebDriverSession.create(base, {
        'webkitgtk:browserOptions': { binary: join(binDir(), 'tavro-wallet'), args },
      });
      return new TavroWindow(session, driver, home, options.home === undefined, options.timeoutMs ?? 15_000);
    } catch (error) {
      await driver.stop(true);
      if (options.home === undefined) rmSync(home, { recursive: true, force: true });
      throw new Error(`${(error as Error).message}\n--- driver and host output ---\n${driver.output}`, { cause: error });
    }
  }

  /** Ends the session (the host exits), stops the driver and, unless the
   *  folders were handed in, removes them. */
  async close(options: { keepHome?: boolean } = {}): Promise<void> {
    try {
      await this.session.delete();
    } catch {
      // The host may already be gone; the driver still has to stop.
    }
    await this.driver.stop(true);
    if (this.ownsHome && !options.keepHome) rmSync(this.home, { recursive: true, force: true });
  }

  /** Polls `probe` until it answers something truthy, which it returns. */
  waitFor<T>(probe: () => Promise<T | null | undefined | false>, what: string, timeoutMs = this.timeoutMs): Promise<T> {
    return waitUntil(probe, what, timeoutMs, this.driver);
  }

  /** The first visible element matching `css`, once there is one. */
  find(css: string): Promise<Element> {
    return this.waitFor(async () => {
      for (const element of await this.session.findElements(css)) {
        if (await element.displayed()) return element;
      }
      return null;
    }, `an element ${css}`);
  }

  /** The visible element (of those matching `css`) whose text is `text`,
   *  white space collapsed. */
  findByText(text: string, css = '*'): Promise<Element> {
    return this.findByScript(
      `const [css, text] = arguments;
       return [...document.querySelectorAll(css)].find((el) =>
         el.getClientRects().length > 0 && el.textContent.replace(/\\s+/g, ' ').trim() === text) ?? null;`,
      `text "${text}" in ${css}`,
      css,
      text,
    );
  }

  /** The visible heading whose text is `name`. */
  heading(name: string): Promise<Element> {
    return this.findByText(name, 'h1, h2, h3, h4, [role="heading"]');
  }

  /** The visible button whose accessible name (aria-label, else text) is `name`. */
  button(name: string): Promise<Element> {
    return this.findByScript(
      `const [name] = arguments;
       return [...document.querySelectorAll('button, [role="button"], a[href]')].find((el) =>
         el.getClientRects().length > 0 &&
         (el.getAttribute('aria-label') ?? el.textContent).replace(/\\s+/g, ' ').trim() === name) ?? null;`,
      `a button "${name}"`,
      name,
    );
  }

  /** The visible input, text area or select labelled `label` (a <label>,
   *  aria-label or aria-labelledby). */
  field(label: string): Promise<Element> {
    return this.findByScript(
      `const [label] = arguments;
       const clean = (text) => (text ?? '').replace(/\\s+/g, ' ').trim();
       const nameOf = (el) => {
         if (el.getAttribute('aria-label')) return clean(el.getAttribute('aria-label'));
         const ids = el.getAttribute('aria-labelledby');
         if (ids) return clean(ids.split(/\\s+/).map((id) => document.getElementById(id)?.textContent).join(' '));
         return clean([...el.labels ?? []].map((l) => l.textContent).join(' '));
       };
       return [...document.querySelectorAll('input, textarea, select')].find((el) =>
         el.getClientRects().length > 0 && nameOf(el) === label) ?? null;`,
      `a field labelled "${label}"`,
      label,
    );
  }

  /** Clicks the button named `name`. */
  async click(name: string): Promise<void> {
    await (await this.button(name)).click();
  }

  /** Replaces the value of the field labelled `label` with `text`. */
  async fill(label: string, text: string): Promise<void> {
    const field = await this.field(label);
    await field.clear();
    await field.type(text);
  }

  /** Saves a PNG of the page at `file`. */
  screenshot(file: string): Promise<void> {
    return this.session.screenshot(file);
  }

  /** Sets the window's outer size. */
  async resize(width: number, height: number): Promise<void> {
    await this.session.command('POST', '/window/rect', { width, height });
  }

  /** Sends one engine-channel command through the window's own bridge
   *  (window.webkit.messageHandlers.tavro) and answers its result; a refused
   *  command throws with the engine's message. */
  async engine<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const answer = await this.session.executeAsync<string>(
      `const [message, done] = arguments;
       window.webkit.messageHandlers.tavro.postMessage(message).then(done, (error) => done(JSON.stringify({ ok: false, error: String(error) })));`,
      JSON.stringify({ id: 900_000 + Math.floor(Math.random() * 100_000), cmd, args }),
    );
    const reply = JSON.parse(answer) as { ok: boolean; result?: T; error?: string };
    if (!reply.ok) throw new Error(`${cmd} failed: ${reply.error}`);
    return reply.result as T;
  }

  private findByScript(script: string, what: string, ...args: unknown[]): Promise<Element> {
    return this.waitFor(async () => {
      const found = await this.session.execute<Record<string, string> | null>(script, ...args);
      return found ? new Element(this.session, Object.values(found)[0]) : null;
    }, what);
  }
}

async function waitUntil<T>(
  probe: () => Promise<T | null | undefined | false>,
  what: string,
  timeoutMs: number,
  program: Program,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error; // e.g. the page was replaced mid-lookup
    }
    if (program.child.exitCode !== null) throw new Error(`the window's driver exited while waiting for ${what}`);
    if (Date.now() > deadline) {
      const reason = lastError instanceof Error ? ` (last error: ${lastError.message})` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${reason}`);
    }
    await new Promise((done) => setTimeout(done, 100));
  }
}
