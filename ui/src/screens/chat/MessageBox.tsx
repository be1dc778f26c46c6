// The message box: as many lines high as its text (1 to 8). Enter sends when
// a message can be sent and never makes a new line; Shift+Enter makes one.

import { forwardRef, useImperativeHandle, useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import { boxRows, enterAction } from './send-rules';

export interface MessageBoxProps {
  value: string;
  onChange: (text: string) => void;
  placeholder: string;
  sendable: boolean;
  onSend: () => void;
}

export const MessageBox = forwardRef<HTMLTextAreaElement, MessageBoxProps>(function MessageBox(
  { value, onChange, placeholder, sendable, onSend },
  ref,
) {
  const box = useRef<HTMLTextAreaElement>(null);
  useImperativeHandle(ref, () => box.current!, []);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const style = getComputedStyle(element);
    const padding = (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0);
    element.rows = 1;
    element.rows = boxRows(element.scrollHeight - padding, parseFloat(style.lineHeight));
  }, [value]);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const action = enterAction(
      { key: event.key, shiftKey: event.shiftKey, isComposing: event.nativeEvent.isComposing },
      sendable,
    );
    if (action === 'default') return;
    event.preventDefault();
    if (action === 'send') onSend();
  };

  return (
    <textarea
      ref={box}
      className="field-input chat-box"
      rows={1}
      value={value}
      placeholder={placeholder}
      aria-label="Message"
      aria-describedby="chat-enter-hint"
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={onKeyDown}
    />
  );
});
