import type { LauncherSettings } from '../types';

/**
 * Sends settings saves one at a time. While a save is in flight only the newest edit waits; it is
 * sent when the running save answers. So an older keystroke can never be stored after a newer one,
 * however the native side orders concurrent calls.
 */
export class SettingsSaver {
  private inFlight = false;
  private pending: LauncherSettings | null = null;

  constructor(
    private readonly save: (settings: LauncherSettings) => Promise<unknown>,
    private readonly onError: (reason: unknown) => void,
  ) {}

  submit(settings: LauncherSettings): void {
    if (this.inFlight) {
      this.pending = settings;
      return;
    }
    void this.send(settings);
  }

  get busy(): boolean {
    return this.inFlight;
  }

  private async send(settings: LauncherSettings): Promise<void> {
    this.inFlight = true;
    try {
      await this.save(settings);
    } catch (reason) {
      this.onError(reason);
    } finally {
      this.inFlight = false;
      const next = this.pending;
      this.pending = null;
      if (next) void this.send(next);
    }
  }
}
