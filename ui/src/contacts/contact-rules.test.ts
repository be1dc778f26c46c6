import { describe, expect, it } from 'vitest';
import { contactNameFor, matchingContacts } from './contact-rules';

const address = (c: string) => `tavrodev:q${c.repeat(60)}`;
const contacts = [
  { name: 'Ana (rent)', address: address('a') },
  { name: 'Bob', address: address('b') },
  { name: 'Landlord Ana', address: address('c') },
  { name: '<b>Zed</b>', address: address('d') },
];

describe('contacts offered for the destination', () => {
  it.each([
    ['', []],
    ['   ', []],
    ['ana', ['Ana (rent)', 'Landlord Ana']],
    ['ANA', ['Ana (rent)', 'Landlord Ana']],
    ['lord', ['Landlord Ana']],
    ['<b>', ['<b>Zed</b>']],
    ['qbbbb', ['Bob']],
    ['tavrodev:', ['<b>Zed</b>', 'Ana (rent)', 'Bob', 'Landlord Ana'].sort((a, b) => a.localeCompare(b))],
    [address('b'), []],
    ['nobody', []],
  ])('%j offers %j', (typed, names) => {
    expect(matchingContacts(contacts, typed).map((contact) => contact.name)).toEqual(names);
  });

  it('offers at most five', () => {
    const many = Array.from({ length: 9 }, (_, i) => ({ name: `Pool ${i}`, address: address(String(i)) }));
    expect(matchingContacts(many, 'pool')).toHaveLength(5);
  });

  it('names the contact of a pasted address, blanks around it ignored', () => {
    expect(contactNameFor(contacts, ` ${address('c')}\n`)).toBe('Landlord Ana');
    expect(contactNameFor(contacts, address('e'))).toBeUndefined();
  });
});
