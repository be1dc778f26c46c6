// The logo with "TAVRO WALLET", left in the header when no wallet is open.
import markUrl from '../../../../assets/tavro-mark.png';

export function Brand() {
  return (
    <div className="brand">
      <img src={markUrl} alt="" width={28} height={28} />
      <span className="brand-name">TAVRO</span>
      <span className="brand-sub">WALLET</span>
    </div>
  );
}
