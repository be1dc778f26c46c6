import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { hostProcesses } from './desktop';
import { expect, test } from './fixtures';
import { binDir } from './processes';
import { createWallet, unlockOnScreen } from './unlocked-wallet';
import { TavroWindow } from './window';

// A payment link handed to the window program, as the desktop entry's
// scheme handler does for a link clicked in a browser: the window opens Send
// filled from it, and nothing is sent before the user confirms.

async function minerAddress(webUrl: string): Promise<string> {
  const status = (await (await fetch(`${webUrl}/devnet/status`)).json()) as { miners: { payoutAddress: string }[] };
  return status.miners[0].payoutAddress;
}

async function fieldValue(wallet: TavroWindow, label: string): Promise<string> {
  return (await wallet.field(label)).property<string>('value');
}

test('a link given at start, then one from a second start, each open Send filled in', async ({ devnet }) => {
  test.setTimeout(150_000);
  let wallet: TavroWindow | null = null;
  let home: string | null = null;
  try {
    const payee = await minerAddress(devnet.webUrl);
    // A wallet made earlier; the window then starts locked with a link, as
    // from a link clicked in a browser.
    const earlier = await TavroWindow.open({ devnet });
    home = earlier.home;
    await createWallet(earlier);
    await earlier.close({ keepHome: true });
    wallet = await TavroWindow.open({ devnet, home, args: [`${payee}?amount=1.5&message=Order%2042`] });
    // Kept while the wallet is locked, taken once it is open.
    await unlockOnScreen(wallet);
    await wallet.heading('Send TVO');
    expect(await fieldValue(wallet, 'Destination address')).toBe(payee);
    expect(await fieldValue(wallet, 'Amount (TVO)')).toBe('1.5');
    await wallet.findByText('Order 42', 'p');
    await wallet.findByText('Valid address ✓');
    expect(await wallet.engine<unknown[]>('engine.history', {})).toEqual([]);
    await wallet.click('Close');

    // A second start hands its link to this window and leaves.
    const [host] = hostProcesses(wallet.home);
    const second = spawn(join(binDir(), 'tavro-wallet'), [`${payee}?amount=7`], { env: host.env, stdio: 'ignore' });
    const code = await new Promise<number | null>((done) => second.once('exit', done));
    expect(code).toBe(0);
    expect(hostProcesses(wallet.home)).toHaveLength(1);
    await wallet.heading('Send TVO');
    expect(await fieldValue(wallet, 'Amount (TVO)')).toBe('7');
    expect(await wallet.engine<unknown[]>('engine.history', {})).toEqual([]);
  } finally {
    await wallet?.close();
    if (home) rmSync(home, { recursive: true, force: true });
  }
});
