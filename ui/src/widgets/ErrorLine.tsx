// A failure message in the error colour, announced when it appears. Shows
// nothing while there is no message.
import './widgets.css';

export interface ErrorLineProps {
  message: string | null | undefined;
  id?: string;
}

export function ErrorLine({ message, id }: ErrorLineProps) {
  if (!message) return null;
  return (
    <p className="error-line" role="alert" id={id}>
      {message}
    </p>
  );
}
