// Above the overview while a consolidation runs, also with its screen closed.
import type { ConsolidateRun } from '../../bridge';
import { ProgressBar } from '../../widgets/ProgressBar';
import { consolidationPercent } from '../../widgets/consolidation-percent';
import { consolidationBannerText } from './header-texts';

export function ConsolidationBanner({ run }: { run: ConsolidateRun }) {
  const text = consolidationBannerText(run);
  return (
    <div className="consolidation-banner" role="status">
      <ProgressBar percent={consolidationPercent(run)} label="Consolidation progress" />
      <span>{text.progress}</span>
      <span className="consolidation-banner-coins">{text.coins}</span>
    </div>
  );
}
