import { expect, test } from './fixtures';

test('the window loads the app over its own origin and reaches the engine through its bridge', async ({
  wallet,
  devnet,
}) => {
  // The screen after "Loading Tavro…": onboarding on a first start, or a
  // screen under the app header.
  await wallet.waitFor(
    () =>
      wallet.session.execute<boolean>(
        `return [...document.querySelectorAll('h1, h2, header')].some((el) =>
           el.tagName === 'HEADER' || el.textContent.trim() === 'Welcome to Tavro Wallet');`,
      ),
    'the screen after loading',
  );
  expect(await wallet.session.execute<string>('return document.title')).toBe('Tavro Wallet');
  expect(await wallet.session.execute<string>('return location.href')).toBe('tavro://app/index.html');
  expect(await wallet.session.execute<boolean>('return window.isSecureContext')).toBe(true);

  // The node a first start is offered is the devnet given on the command line.
  expect(await wallet.engine('engine.loadNodeSettings')).toEqual({ url: devnet.rpcUrl, networkId: 'devnet' });
  expect(await wallet.engine('engine.exists')).toBe(false);
  await expect(wallet.engine('dialog.open')).rejects.toThrow(/dialog\.open failed/);
});
