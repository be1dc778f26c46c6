import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeProvider, type ChatState, type EngineState } from '../../bridge';
import { fakeEngine, type Handler } from '../send/fake-engine';
import { ChatScreen } from './ChatScreen';
import { SENT_AT, TX_ID, chatState, conversation, message } from './chat-fixtures';

afterEach(cleanup);

const RICH: Partial<EngineState> = { balance: { mature: '1000000000', pending: '0' }, nodeDaa: '5000', networkId: 'devnet' };

function show(chat: ChatState | null, handlers: Record<string, Handler> = {}, engine: Partial<EngineState> = RICH) {
  const fake = fakeEngine({ 'chat.open': () => null, 'chat.close': () => null, ...handlers }, { ...engine, chat });
  const view = render(
    <BridgeProvider client={fake.client}>
      <ChatScreen onClose={() => undefined} />
    </BridgeProvider>,
  );
  const push = (next: Partial<ChatState>, more: Partial<EngineState> = {}) =>
    act(() => fake.push({ ...engine, ...more, chat: { ...(chat ?? chatState()), ...next } }));
  return { ...fake, ...view, push };
}

const box = () => screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Message' });
const sendButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Send' });

describe('opening and closing', () => {
  it('opens the session when shown and closes it when gone', async () => {
    const engine = show(null);
    expect(screen.getByRole('dialog', { name: 'Inference' })).toBeTruthy();
    expect(screen.getByText('Opening the chat…')).toBeTruthy();
    await waitFor(() => expect(engine.calls.map((c) => c.cmd)).toEqual(['chat.open']));
    engine.unmount();
    await waitFor(() => expect(engine.calls.map((c) => c.cmd)).toEqual(['chat.open', 'chat.close']));
  });

  it('shows why the chat could not open', async () => {
    show(null, { 'chat.open': () => { throw new Error('Wallet is locked.'); } });
    expect((await screen.findByRole('alert')).textContent).toBe('Wallet is locked.');
  });
});

describe('a new conversation', () => {
  it('draws the sidebar, the model bar and the empty state', () => {
    show(chatState());
    const sidebar = screen.getByRole('navigation', { name: 'Conversations' });
    expect(within(sidebar).getByText('No conversation yet.')).toBeTruthy();
    expect(within(sidebar).getByText('History is kept in this wallet only, encrypted.')).toBeTruthy();
    expect(within(sidebar).getByText('10 TVO').className).toBe('chat-balance');
    const picker = screen.getByRole<HTMLSelectElement>('combobox', { name: 'Model' });
    expect([...picker.options].map((o) => o.text)).toEqual([
      'Qwen3.5-9B · no miner',
      'GLM-4-9B · 1 miner',
      'Gemma-4-12B · 2 miners',
      'Qwen3.8-27B · 3 miners',
      'Kimi-Linear-48B · no miner',
    ]);
    expect(picker.value).toBe('3');
    expect(screen.getByText(/2\.3 TVO/).textContent).toBe('2.3 TVO per message');
    expect(screen.getByText('ASK TAVRO')).toBeTruthy();
    expect(screen.getByText('Your message is sealed to the miners of Qwen3.8-27B. Only you can read the answer.')).toBeTruthy();
    expect(box().placeholder).toBe('Message Qwen3.8-27B…');
    expect(sendButton().disabled).toBe(true);
  });

  it('picks a tier from the picker', async () => {
    const engine = show(chatState(), { 'chat.setTier': () => null });
    fireEvent.change(screen.getByRole('combobox', { name: 'Model' }), { target: { value: '1' } });
    await waitFor(() => expect(engine.calls.at(-1)).toEqual({ cmd: 'chat.setTier', args: { tier: 1 } }));
  });

  it('shows a balance not above the cost in the error colour, with its warning', () => {
    show(chatState(), {}, { ...RICH, balance: { mature: '230000000', pending: '0' } });
    expect(screen.getByText('2.3 TVO', { selector: '.chat-balance' }).className).toContain('chat-balance-low');
    expect(screen.getByText('Balance too low: a message costs 2.3 TVO.')).toBeTruthy();
    fireEvent.change(box(), { target: { value: 'hello' } });
    expect(sendButton().disabled).toBe(true);
  });

  it('leaves a wallet without a chat key unable to send', () => {
    show(chatState({ address: null, keyError: 'No recovery phrase is stored for this wallet.' }));
    expect(screen.getByText('No recovery phrase is stored for this wallet.')).toBeTruthy();
    fireEvent.change(box(), { target: { value: 'hello' } });
    expect(sendButton().disabled).toBe(true);
  });
});

describe('sending', () => {
  it('sends with Enter and empties the box once the engine took the message', async () => {
    const engine = show(chatState(), { 'chat.send': () => ({ txId: TX_ID, conversationId: 'c1' }) });
    fireEvent.change(box(), { target: { value: 'What is a BlockDAG?' } });
    expect(sendButton().disabled).toBe(false);
    fireEvent.keyDown(box(), { key: 'Enter', shiftKey: true });
    expect(engine.calls.some((c) => c.cmd === 'chat.send')).toBe(false);
    fireEvent.keyDown(box(), { key: 'Enter' });
    await waitFor(() => expect(box().value).toBe(''));
    expect(engine.calls.filter((c) => c.cmd === 'chat.send')).toEqual([
      { cmd: 'chat.send', args: { text: 'What is a BlockDAG?' } },
    ]);
  });

  it('keeps the text when the send is refused and shows the message', async () => {
    const refusal = 'No miner is serving Qwen3.8-27B right now. Nothing has been sent.';
    const engine = show(chatState(), {
      'chat.send': () => {
        engine.push({ errorLine: refusal });
        throw new Error(refusal);
      },
    });
    fireEvent.change(box(), { target: { value: 'hello' } });
    fireEvent.click(sendButton());
    expect((await screen.findByRole('alert')).textContent).toBe(refusal);
    expect(box().value).toBe('hello');
  });

  it('does nothing on Enter when nothing can be sent', () => {
    const engine = show(chatState({ privateActive: false, activationDaa: '9007199254740991' }));
    expect(screen.getByText('Private inference activates at DAA 9,007,199,254,740,991 (now 5,000).')).toBeTruthy();
    fireEvent.change(box(), { target: { value: 'hello' } });
    const event = fireEvent.keyDown(box(), { key: 'Enter' });
    expect(event).toBe(false); // no new line either
    expect(engine.calls.some((c) => c.cmd === 'chat.send')).toBe(false);
  });

  it('shows "…" on the send button while the session sends', () => {
    show(chatState({ sending: true }));
    expect(sendButton().textContent).toBe('…');
    expect(sendButton().disabled).toBe(true);
  });
});

describe('a conversation', () => {
  const cut = message({ id: 'c'.repeat(64), answer: 'word '.repeat(1100).trim(), looksCut: true, contextUsed: 1 });
  const failed = message({ id: 'f'.repeat(64), status: 'failed', answer: null, answeredAt: null, error: 'No miner answered in time.' });
  const pending = message({
    id: 'p'.repeat(64),
    status: 'pending',
    answer: null,
    answeredAt: null,
    sources: [{ title: 'Rates', url: 'https://rates.example' }],
  });
  const first = message({
    answer: '| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```',
    sources: [
      { title: 'One', url: 'https://one.example/a' },
      { title: 'Bad', url: 'javascript:alert(1)' },
    ],
  });
  const second = conversation('c2', 'A title that was cut at forty-two charact…', [pending]);
  const chat = chatState({
    conversations: [conversation('c1', 'What is a BlockDAG?', [first, failed, cut]), second],
    selectedId: 'c1',
    tick: SENT_AT + 65_000,
  });

  it('draws answers with their meta line, sources, failures and the Continue button', () => {
    show(chat);
    const log = screen.getByRole('log', { name: 'Messages' });
    expect(log.querySelector('table')).toBeTruthy();
    expect(log.querySelector('pre code')?.textContent).toBe('code\n');
    const metas = [...log.querySelectorAll('.chat-meta')].map((p) => p.textContent);
    expect(metas[0]).toBe('Qwen3.8-27B · 2.3 TVO · answered in 42 s · request ab12cd34ef… (opens in your browser)');
    expect(metas[1]).toContain('· 1 earlier exchange as context · request cccccccccc…');
    const request = within(log).getAllByRole('link', { name: /request ab12cd34ef…/ })[0];
    expect(request.getAttribute('href')).toBe(`https://explorer.devnet.example/tx/${TX_ID}`);
    const sources = within(log).getAllByRole('list', { name: 'Web sources' })[0];
    expect(sources.textContent).toBe('[1] One (opens in your browser)[2] Bad');
    expect(within(sources).getByRole('link').getAttribute('title')).toBe('https://one.example/a');
    expect(within(log).getByText(/No miner answered in time\./).textContent).toBe(
      'No miner answered in time. request ffffffffff… (opens in your browser)',
    );
    const more = within(log).getByRole<HTMLButtonElement>('button', { name: 'Continue ↓ · 2.3 TVO' });
    expect(more.title).toBe('The answer looks cut at its token cap. This sends a follow-up with the conversation as context.');
    expect(more.disabled).toBe(false);
  });

  it('continues a cut answer, and not while sending or without a miner', async () => {
    const engine = show(chat, { 'chat.continue': () => ({ txId: 'd'.repeat(64), conversationId: 'c1' }) });
    fireEvent.click(screen.getByRole('button', { name: /Continue ↓/ }));
    await waitFor(() => expect(engine.calls.some((c) => c.cmd === 'chat.continue')).toBe(true));
    engine.push({ sending: true });
    expect(screen.getByRole<HTMLButtonElement>('button', { name: /Continue ↓/ }).disabled).toBe(true);
    engine.push({ sending: false, tier: 0 });
    expect(screen.getByRole<HTMLButtonElement>('button', { name: /Continue ↓ · 0.8 TVO/ }).disabled).toBe(true);
  });

  it('shows no Continue button when the cut answer is not the last message', () => {
    show(chatState({ conversations: [conversation('c1', 't', [cut, first])], selectedId: 'c1' }));
    expect(screen.queryByRole('button', { name: /Continue ↓/ })).toBeNull();
  });

  it('draws a pending message with its clock', () => {
    const engine = show({ ...chat, selectedId: 'c2', selected: second });
    expect(screen.getByText(/^Sealed to 3 miners/).textContent).toBe(
      'Sealed to 3 miners of Qwen3.8-27B · 1 web source attached · waiting for the answer… 1 min 05 s',
    );
    engine.push({ selectedId: 'c2', selected: second, tick: SENT_AT + 67_000 });
    expect(screen.getByText(/^Sealed to 3 miners/).textContent).toContain('1 min 07 s');
  });

  it('lists conversations with tooltips and deletes one with its ✕', async () => {
    const engine = show(chat, { 'chat.delete': () => null, 'chat.select': () => null });
    const sidebar = screen.getByRole('navigation', { name: 'Conversations' });
    const titles = within(sidebar).getAllByRole('button').filter((b) => b.classList.contains('chat-entry-title'));
    expect(titles.map((b) => [b.textContent, b.title, b.getAttribute('aria-current')])).toEqual([
      ['What is a BlockDAG?', 'What is a BlockDAG?', 'true'],
      ['A title that was cut at forty-two charact…', 'A title that was cut at forty-two charact…', null],
    ]);
    fireEvent.click(titles[1]);
    const remove = within(sidebar).getByRole('button', { name: 'Delete conversation What is a BlockDAG?' });
    expect(remove.title).toBe('Delete from this wallet');
    fireEvent.click(remove);
    await waitFor(() =>
      expect(engine.calls.slice(-2)).toEqual([
        { cmd: 'chat.select', args: { conversationId: 'c2' } },
        { cmd: 'chat.delete', args: { conversationId: 'c1' } },
      ]),
    );
    expect(document.activeElement?.textContent).toBe('+ New chat');
  });

  it('lists the latest conversations and shows more of the older ones on request', async () => {
    const engine = show({ ...chat, conversationCount: 250 }, { 'chat.showMoreConversations': () => null });
    const more = screen.getByRole('button', { name: 'Show more (248 older)' });
    fireEvent.click(more);
    await waitFor(() => expect(engine.calls.at(-1)).toEqual({ cmd: 'chat.showMoreConversations', args: {} }));
    engine.push({ conversationCount: 2 });
    expect(screen.queryByRole('button', { name: /^Show more/ })).toBeNull();
  });

  it('announces an answer that arrives, not the history', () => {
    const engine = show({ ...chat, selectedId: 'c2', selected: second });
    const region = document.querySelector('[aria-live="polite"]')!;
    expect(region.textContent).toBe('');
    const answered = { ...pending, status: 'answered' as const, answer: 'Rates rose today. More below.', answeredAt: SENT_AT + 70_000 };
    engine.push({ selectedId: 'c2', selected: { ...second, messages: [answered] } });
    expect(region.textContent).toBe('New answer from Qwen3.8-27B: Rates rose today.');
  });
});

describe('web search modes', () => {
  it('marks the current mode, names the relay and stores a choice', async () => {
    const engine = show(chatState({ webMode: 'on', searching: true }), { 'chat.setWebMode': () => null });
    const group = screen.getByRole('group', { name: 'Web search' });
    const modes = within(group).getAllByRole('button');
    expect(modes.map((b) => [b.textContent, b.getAttribute('aria-pressed')])).toEqual([
      ['auto', 'false'],
      ['on', 'true'],
      ['off', 'false'],
    ]);
    expect(modes[0].title).toContain('goes in clear to the search.tavro.example relay.');
    expect(within(group).getByRole('status').textContent).toBe(' searching…');
    fireEvent.click(modes[2]);
    await waitFor(() => expect(engine.calls.at(-1)).toEqual({ cmd: 'chat.setWebMode', args: { mode: 'off' } }));
  });
});
