import {
  createWalletAndOpenHome,
  expect,
  expectAccessible,
  fundAndWait,
  openApp,
  saveScreens,
  test,
} from './support';
import { openOverlay, outsideAddress, TVO, waitForMature } from './send-support';

// Contacts against the real engine and devnet: an address paid once and
// saved as a contact from Send's last step, the contacts list on the wallets
// screen refusing an address that is not one, then the contact offered as
// its name is typed, chosen by keyboard, named in the confirmation and paid.

test('pay an address, keep it as a contact, then pay the contact by its name', async ({ page, server, devnet }) => {
  test.setTimeout(240_000);
  await openApp(page, server, devnet);
  const wallet = await createWalletAndOpenHome(page, { name: 'Main' });
  await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: String(50n * TVO) });
  await waitForMature(page, (mature) => mature >= 50n * TVO);
  const pool = await outsideAddress(devnet);

  let dialog = await openOverlay(page, 'Send', 'Send TVO');
  await page.getByLabel('Destination address').fill(pool);
  await page.getByLabel('Amount (TVO)').fill('1');
  await dialog.getByRole('button', { name: 'Estimate fee' }).click();
  await dialog.getByRole('button', { name: 'Confirm & send' }).click();
  await expect(dialog.getByText('Sent ✓')).toBeVisible({ timeout: 60_000 });
  await dialog.getByLabel('Save this address as a contact (optional)').fill('Pool payouts\u200F <i>main</i>');
  await dialog.getByRole('button', { name: 'Save contact' }).click();
  await expect(dialog.getByText('Saved as the contact “Pool payouts\u200F <i>main</i>”.')).toBeVisible();
  await saveScreens(page, 'contacts-save-after-payment');
  await expectAccessible(page, 'a contact saved after a payment');
  await dialog.getByRole('button', { name: 'Done' }).click();

  // The wallets screen lists it, and refuses an address that is not one.
  await page.getByTitle(/Switch between your|Manage your wallets/).filter({ hasText: 'Main' }).click();
  dialog = page.getByRole('dialog', { name: /^My wallets/ });
  const contacts = dialog.getByRole('region', { name: 'Contacts' });
  await expect(contacts.getByRole('listitem')).toHaveCount(1);
  await expect(contacts.getByRole('listitem')).toContainText(pool);
  const own = wallet.receiveAddress;
  await contacts.getByLabel('Contact name').fill('Typo');
  await contacts.getByLabel('Contact address').fill(own.slice(0, -1) + (own.endsWith('q') ? 'p' : 'q'));
  await contacts.getByRole('button', { name: 'Add contact' }).click();
  await expect(contacts.getByRole('alert')).toHaveText('Invalid destination address.');
  await expect(contacts.getByRole('listitem')).toHaveCount(1);
  await contacts.scrollIntoViewIfNeeded();
  await saveScreens(page, 'contacts-list', contacts);
  await expectAccessible(page, 'the contacts list');
  await dialog.getByRole('button', { name: 'Close' }).click();

  // Typing part of the name offers the contact; Tab and Enter choose it.
  dialog = await openOverlay(page, 'Send', 'Send TVO');
  const destination = page.getByLabel('Destination address');
  await destination.pressSequentially('pool');
  const offered = dialog.getByRole('list', { name: 'Matching contacts' });
  await expect(offered.getByRole('button')).toHaveCount(1);
  await saveScreens(page, 'contacts-send-suggestion');
  await expectAccessible(page, 'a contact offered on Send');
  await page.keyboard.press('Tab');
  await expect(offered.getByRole('button', { name: `Pay Pool payouts\u200F <i>main</i>, ${pool}` })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(destination).toHaveValue(pool);
  await expect(page.getByLabel('Amount (TVO)')).toBeFocused();
  await expect(offered).toHaveCount(0);
  await expect(dialog.getByText('Valid address ✓')).toBeVisible();
  await page.keyboard.type('2');
  await dialog.getByRole('button', { name: 'Estimate fee' }).click();
  const to = dialog.getByRole('definition').first();
  await expect(to.locator('.send-contact-name')).toHaveText('Pool payouts\u200F <i>main</i>');
  await expect(to.locator('.send-destination')).toHaveText(pool);
  await saveScreens(page, 'contacts-send-confirm');
  await expectAccessible(page, 'the confirmation naming a contact');
  await dialog.getByRole('button', { name: 'Confirm & send' }).click();
  await expect(dialog.getByText('Sent ✓')).toBeVisible({ timeout: 60_000 });
  await expect(dialog.getByLabel('Save this address as a contact (optional)')).toHaveCount(0);
});
