// Whether the page runs in the desktop window, whose host offers the
// services a browser page cannot give (a secret clipboard, owner-only files).

/** True in the desktop window (its message handler is there). */
export function inDesktopWindow(target: Window = window): boolean {
  return target.webkit?.messageHandlers?.tavro !== undefined;
}
