// The web results a message's prompt carried, numbered as the answer cites
// them.

import type { ChatSource } from '../../bridge';
import { ExternalLink } from '../../widgets/ExternalLink';
import { safeLinkTarget } from './safe-link';

export function SourceList({ sources }: { sources: ChatSource[] }) {
  return (
    <ol className="chat-sources" aria-label="Web sources">
      {sources.map((source, index) => {
        const target = safeLinkTarget(source.url);
        return (
          <li key={`${index}:${source.url}`}>
            [{index + 1}]{' '}
            {target ? (
              <ExternalLink href={target} title={source.url}>
                {source.title || source.url}
              </ExternalLink>
            ) : (
              <span title={source.url}>{source.title || source.url}</span>
            )}
          </li>
        );
      })}
    </ol>
  );
}
