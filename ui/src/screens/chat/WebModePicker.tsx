// "web search:" and its three modes; the current one is bold and pressed.

import type { WebMode } from '../../bridge';
import { webModeTooltip } from './chat-texts';

const MODES: WebMode[] = ['auto', 'on', 'off'];

export interface WebModePickerProps {
  mode: WebMode;
  relayHost: string;
  searching: boolean;
  onMode: (mode: WebMode) => void;
}

export function WebModePicker({ mode, relayHost, searching, onMode }: WebModePickerProps) {
  return (
    <div className="chat-web-modes" role="group" aria-label="Web search">
      <span aria-hidden="true">web search:</span>
      {MODES.map((entry) => (
        <button
          key={entry}
          type="button"
          className={entry === mode ? 'chat-web-mode chat-web-mode-current' : 'chat-web-mode'}
          aria-pressed={entry === mode}
          title={webModeTooltip(entry, relayHost)}
          onClick={() => onMode(entry)}
        >
          {entry}
        </button>
      ))}
      {searching ? (
        <span className="chat-searching" role="status">
          {' '}
          searching…
        </span>
      ) : null}
    </div>
  );
}
