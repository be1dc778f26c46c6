// An answer as formatted text: CommonMark with tables, strikethrough, task
// lists and autolinks. Raw HTML stays text, link targets are filtered by
// `safeLinkTarget` and open in the user's browser, and images show as links
// (an answer never makes the wallet fetch anything by itself). An answer
// nested too deeply to parse in good time shows as plain text.

import { memo, type ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { ExternalLink } from '../../widgets/ExternalLink';
import { MarkdownFallback } from './MarkdownFallback';
import { formattable } from './nesting-depth';
import { safeLinkTarget } from './safe-link';
import './markdown.css';

const PLUGINS = [remarkGfm];

function LinkOrText({ href, children }: { href?: string; children?: ReactNode }) {
  const target = href ? safeLinkTarget(href) : '';
  if (!target) return <span className="md-dead-link">{children}</span>;
  return (
    <ExternalLink href={target} title={target}>
      {children}
    </ExternalLink>
  );
}

const COMPONENTS: Components = {
  a: ({ href, children }) => <LinkOrText href={href}>{children}</LinkOrText>,
  img: ({ src, alt }) => <LinkOrText href={typeof src === 'string' ? src : undefined}>{alt || src}</LinkOrText>,
  // Wide blocks scroll sideways inside their own frame; the frame takes the
  // keyboard so its hidden part can be reached.
  table: ({ children }) => (
    <div className="md-table-frame" tabIndex={0} role="region" aria-label="Table">
      <table>{children}</table>
    </div>
  ),
  pre: ({ children }) => (
    <pre tabIndex={0} aria-label="Code">
      {children}
    </pre>
  ),
};

export const AnswerMarkdown = memo(function AnswerMarkdown({ text }: { text: string }) {
  if (!formattable(text)) return <div className="md md-plain">{text}</div>;
  return (
    <MarkdownFallback text={text}>
      <div className="md">
        <Markdown remarkPlugins={PLUGINS} components={COMPONENTS} urlTransform={safeLinkTarget}>
          {text}
        </Markdown>
      </div>
    </MarkdownFallback>
  );
});
