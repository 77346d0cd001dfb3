import { InstanceIcon, isPictureUrl } from '../../components/widgets';
import type { ModrinthSearchHit } from '../../types';

/** The picture of a search hit: its icon when it is a web or data address, else the Modrinth tile. */
export function HitIcon({ hit, size }: { hit: ModrinthSearchHit; size: number }) {
  return <InstanceIcon icon={isPictureUrl(hit.iconUrl) ? hit.iconUrl : 'modrinth'} size={size} />;
}
