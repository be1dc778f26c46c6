// tavro-wallet-dev on a free port with a data folder of its own and a random
// token. With TAVRO_ASSETS_DIR set it serves the front-end built there
// instead of its embedded one (to try UI changes without relinking).

import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Devnet } from './devnet';
import { binDir, freePort, startProcess, type RunningProcess } from './processes';

export interface DevServer {
  /** The page URL, token included. */
  url: string;
  dataDir: string;
  /** Where the development server saves the page's downloads. */
  downloadsDir: string;
  /** Stops the server; the data folder stays until `dispose`. */
  stop(): Promise<void>;
  /** Starts it again on the same data folder (a program restart). */
  restart(): Promise<DevServer>;
  /** Stops it and removes the data folder. */
  dispose(): Promise<void>;
}

export interface DevServerOptions {
  /** The devnet whose node and web services the wallet uses. */
  devnet?: Devnet;
  /** The node a wallet without stored settings uses (default: the devnet's). */
  defaultNode?: { url: string; networkId: string } | null;
  extraArgs?: string[];
  dataDir?: string;
}

let helpText: string | undefined;

/** Whether this build of the development server accepts `option`. */
export function devServerSupports(option: string): boolean {
  helpText ??= (() => {
    try {
      return execFileSync(join(binDir(), 'tavro-wallet-dev'), ['--help'], { encoding: 'utf8', stdio: 'pipe' });
    } catch (error) {
      const failed = error as { stdout?: string; stderr?: string };
      return `${failed.stdout ?? ''}${failed.stderr ?? ''}`;
    }
  })();
  return helpText.includes(option);
}

export async function startDevServer(options: DevServerOptions = {}): Promise<DevServer> {
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'tavro-e2e-'));
  const port = await freePort();
  const token = randomBytes(16).toString('hex');
  const args = ['--data-dir', dataDir, '--port', String(port)];
  if (process.env.TAVRO_ASSETS_DIR) args.push('--assets-dir', process.env.TAVRO_ASSETS_DIR);
  if (options.devnet) args.push('--devnet-web', options.devnet.webOrigin);
  const defaultNode =
    options.defaultNode === undefined && options.devnet
      ? { url: options.devnet.rpcUrl, networkId: 'devnet' }
      : options.defaultNode;
  if (defaultNode && devServerSupports('--default-node')) {
    args.push('--default-node', defaultNode.url, '--default-network', defaultNode.networkId);
  }
  args.push(...(options.extraArgs ?? []));
  const running: RunningProcess = await startProcess(join(binDir(), 'tavro-wallet-dev'), args, /http:\/\/\S+/, 30_000, {
    TAVRO_DEV_TOKEN: token,
  });
  const server: DevServer = {
    url: running.ready[0],
    dataDir,
    downloadsDir: join(dataDir, 'downloads'),
    stop: () => running.stop(),
    async restart() {
      await running.stop();
      return startDevServer({ ...options, dataDir });
    },
    async dispose() {
      await running.stop();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
  return server;
}
