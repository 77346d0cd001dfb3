/** What a poll answer means for the flow. */
export type PollOutcome = { kind: 'success' } | { kind: 'failed'; message: string } | { kind: 'again'; delayMs: number };

const FINAL = new Set(['expired', 'denied', 'error']);

/**
 * The next step after a poll answer. The delay always starts from the device code's interval, so
 * slow-downs never add up.
 */
export function pollOutcome(
  answer: { status: string; message?: string | null; account?: unknown },
  intervalSeconds: number,
): PollOutcome {
  if (answer.status === 'success' && answer.account) return { kind: 'success' };
  if (FINAL.has(answer.status)) {
    return { kind: 'failed', message: answer.message ? answer.message : `Sign-in ${answer.status}` };
  }
  const extra = answer.status === 'slow_down' ? 5 : 0;
  return { kind: 'again', delayMs: (intervalSeconds + extra) * 1000 };
}

/** The verification address may be opened only as a web address; anything else is shown as text. */
export function isWebAddress(address: string): boolean {
  try {
    const url = new URL(address);
    return url.protocol === 'https:' || url.protocol === 'http:';
  } catch {
    return false;
  }
}
