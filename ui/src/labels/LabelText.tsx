// A label beside an id or address: isolated from the text around it, so a
// right-to-left label cannot reorder the id, and cut with an ellipsis when
// long (the whole label is in the tooltip).
import './labels.css';

export function LabelText({ label }: { label: string | undefined }) {
  if (!label) return null;
  return (
    <bdi className="label-text" dir="auto" title={label}>
      {label}
    </bdi>
  );
}
