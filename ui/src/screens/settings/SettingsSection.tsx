// One part of the settings dialog below the node settings: a rule above it
// and a small heading.

import { useId, type ReactNode } from 'react';

export function SettingsSection({ title, children }: { title: string; children: ReactNode }) {
  const headingId = useId();
  return (
    <section className="settings-section" aria-labelledby={headingId}>
      <h3 id={headingId} className="settings-section-title">
        {title}
      </h3>
      {children}
    </section>
  );
}
