import { Sparkles } from 'lucide-react';
import { keepTerms } from '../../components/Terms';
import '../shared/screen.css';
import './patchnotes.css';

const ENTRY = {
  title: 'Vorn 1.0.0',
  badge: 'Native core',
  date: 'First native build',
  highlights: [
    'Rebuilt natively for an instant cold start, with parallel SHA-1 / SHA-512 verified downloads.',
    'Horizon glassmorphic UI with pixel-art twilight sunset sky, First Light theme, Dark/Light/System appearance, and live custom accent color.',
    'Dedicated Modpacks & Instances hub: browse and 1-click install Modrinth modpacks, import local .mrpack or CurseForge .zip archives, or import existing CurseForge / Modrinth / Prism folders.',
    'Microsoft OAuth 2.0 device-code authentication with AES-256-GCM token encryption plus instant offline profile switching.',
    "Automatic Java 8 / 17 / 21 / 25 detection with one-click Adoptium Temurin download, Fabric & Quilt loader merging, Velgar's / ZGC JVM presets, and live crash diagnostics.",
  ],
};

export function PatchNotesScreen() {
  return (
    <div className="screen patch-notes-screen" data-testid="patch-notes-screen">
      <section className="glass-card">
        <h1 className="patch-title">Patch notes</h1>
        <p className="screen-line">What's new in Vorn Launcher.</p>
      </section>
      <article className="glass-card patch-entry" aria-label={ENTRY.title}>
        <div className="patch-entry-head">
          <Sparkles size={18} className="patch-sparkle" />
          <h2>{ENTRY.title}</h2>
          <span className="source-pill modrinth">{ENTRY.badge}</span>
          <span className="patch-date">{ENTRY.date}</span>
        </div>
        <ul className="patch-highlights">
          {ENTRY.highlights.map((h) => (
            <li key={h}>{keepTerms(h)}</li>
          ))}
        </ul>
      </article>
    </div>
  );
}
