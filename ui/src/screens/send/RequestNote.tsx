// The message of the payment request being paid, read-only: the payee's
// words, kept apart from the wallet's own by a frame and a bidi isolate.

export function RequestNote({ note }: { note: string }) {
  return (
    <figure className="send-note">
      <figcaption className="send-note-label">Note from the payment request</figcaption>
      <p className="send-note-text">
        <bdi>{note}</bdi>
      </p>
    </figure>
  );
}
