// A W3C WebDriver client over plain fetch, with the few commands window
// journeys need. Element lookups wait (like Playwright's locators) until the
// element exists or the time runs out.

import { writeFile } from 'node:fs/promises';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(
    readonly command: string,
    readonly error: string,
    message: string,
  ) {
    super(`${command}: ${error}: ${message}`);
  }
}

/** One session of a WebDriver server at `base` (http://127.0.0.1:PORT). */
export class WebDriverSession {
  constructor(
    readonly base: string,
    readonly id: string,
  ) {}

  static async create(base: string, capabilities: Record<string, unknown>): Promise<WebDriverSession> {
    const value = await send<{ sessionId: string }>(base, 'POST', '/session', {
      capabilities: { alwaysMatch: capabilities },
    });
    return new WebDriverSession(base, value.sessionId);
  }

  command<T>(method: 'GET' | 'POST' | 'DELETE', path: string, body?: unknown): Promise<T> {
    return send<T>(this.base, method, `/session/${this.id}${path}`, body);
  }

  /** Runs `script` (a function body) in the page; `arguments` holds `args`. */
  execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.command<T>('POST', '/execute/sync', { script, args: args.map(toWire) });
  }

  /** Like execute; the script ends by calling `arguments[arguments.length - 1](result)`. */
  executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.command<T>('POST', '/execute/async', { script, args: args.map(toWire) });
  }

  async findElements(css: string): Promise<Element[]> {
    const found = await this.command<Record<string, string>[]>('POST', '/elements', { using: 'css selector', value: css });
    return found.map((reference) => new Element(this, reference[ELEMENT_KEY]));
  }

  /** A PNG of the window's page. */
  async screenshot(file: string): Promise<void> {
    const base64 = await this.command<string>('GET', '/screenshot');
    await writeFile(file, Buffer.from(base64, 'base64'));
  }

  async delete(): Promise<void> {
    await this.command('DELETE', '');
  }
}

/** An element of the page, valid until the page replaces it. */
export class Element {
  constructor(
    readonly session: WebDriverSession,
    readonly id: string,
  ) {}

  private command<T>(method: 'GET' | 'POST', path: string, body?: unknown): Promise<T> {
    return this.session.command<T>(method, `/element/${this.id}${path}`, body);
  }

  click(): Promise<void> {
    return this.command('POST', '/click', {});
  }
  /** Types `text` at the end of the field's value. */
  type(text: string): Promise<void> {
    return this.command('POST', '/value', { text });
  }
  clear(): Promise<void> {
    return this.command('POST', '/clear', {});
  }
  text(): Promise<string> {
    return this.command('GET', '/text');
  }
  property<T>(name: string): Promise<T> {
    return this.command('GET', `/property/${encodeURIComponent(name)}`);
  }
  attribute(name: string): Promise<string | null> {
    return this.command('GET', `/attribute/${encodeURIComponent(name)}`);
  }
  enabled(): Promise<boolean> {
    return this.command('GET', '/enabled');
  }
  displayed(): Promise<boolean> {
    return this.command('GET', '/displayed');
  }

  /** The wire form WebDriver expects for an element among script arguments. */
  toJSON(): Record<string, string> {
    return { [ELEMENT_KEY]: this.id };
  }
}

function toWire(value: unknown): unknown {
  return value instanceof Element ? value.toJSON() : value;
}

async function send<T>(base: string, method: string, path: string, body?: unknown): Promise<T> {
  const answer = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const payload = (await answer.json()) as { value: unknown };
  const value = payload.value as { error?: string; message?: string } | null;
  if (!answer.ok || (value && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(`${method} ${path}`, value?.error ?? String(answer.status), value?.message ?? '');
  }
  return value as T;
}

/** Whether the driver is ready for a new session. */
export async function driverReady(base: string): Promise<boolean> {
  try {
    const answer = await fetch(`${base}/status`);
    const payload = (await answer.json()) as { value?: { ready?: boolean } };
    return answer.ok && payload.value?.ready === true;
  } catch {
    return false;
  }
}
