// If formatting an answer fails (a nesting too deep for the parser), the
// answer still shows: as plain text, white space kept.

import { Component, type ReactNode } from 'react';

interface Props {
  text: string;
  children: ReactNode;
}

export class MarkdownFallback extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidUpdate(previous: Props) {
    if (previous.text !== this.props.text && this.state.failed) this.setState({ failed: false });
  }

  render() {
    if (this.state.failed) return <div className="md md-plain">{this.props.text}</div>;
    return this.props.children;
  }
}
