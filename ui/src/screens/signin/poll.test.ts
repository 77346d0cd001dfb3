import { describe, expect, it } from 'vitest';
import { isWebAddress, pollOutcome } from './poll';

describe('sign-in polling', () => {
  const account = { id: 'ms-1' };
  it.each([
    [{ status: 'pending' }, { kind: 'again', delayMs: 5000 }],
    [{ status: 'slow_down' }, { kind: 'again', delayMs: 10000 }],
    [{ status: 'success', account: null }, { kind: 'again', delayMs: 5000 }],
    [{ status: 'something-new' }, { kind: 'again', delayMs: 5000 }],
    [{ status: 'success', account }, { kind: 'success' }],
    [{ status: 'expired', message: null }, { kind: 'failed', message: 'Sign-in expired' }],
    [{ status: 'denied', message: '' }, { kind: 'failed', message: 'Sign-in denied' }],
    [{ status: 'error', message: 'Xbox says no' }, { kind: 'failed', message: 'Xbox says no' }],
  ])('%j with interval 5 gives %j', (answer, outcome) => expect(pollOutcome(answer, 5)).toEqual(outcome));

  it('never adds slow-downs up: each delay starts from the interval', () => {
    const delays = ['slow_down', 'slow_down', 'pending'].map((status) => pollOutcome({ status }, 5));
    expect(delays).toEqual([
      { kind: 'again', delayMs: 10000 },
      { kind: 'again', delayMs: 10000 },
      { kind: 'again', delayMs: 5000 },
    ]);
  });

  it.each([
    ['https://www.microsoft.com/link', true],
    ['http://127.0.0.1:8080/devicelogin', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['microsoft.com/link', false],
    ['', false],
  ])('the address %j may be opened: %j', (address, ok) => expect(isWebAddress(address)).toBe(ok));
});
