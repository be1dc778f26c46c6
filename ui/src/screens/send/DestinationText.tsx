// A destination in full, its network prefix set apart, so it can be compared
// with what the user meant to paste.

export function DestinationText({ address }: { address: string }) {
  const colon = address.indexOf(':');
  if (colon < 0) return <code className="send-destination">{address}</code>;
  return (
    <code className="send-destination">
      <mark className="send-destination-prefix">{address.slice(0, colon + 1)}</mark>
      {address.slice(colon + 1)}
    </code>
  );
}
