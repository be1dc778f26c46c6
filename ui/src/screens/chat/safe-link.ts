// Which link targets of an answer survive: only absolute addresses of the
// schemes a link may leave the app with. A miner writes the answer, so
// anything else (script, data, file and app-relative targets) loses its
// target.

export { outsideLinkTarget as safeLinkTarget } from '../../host/outside-link';
