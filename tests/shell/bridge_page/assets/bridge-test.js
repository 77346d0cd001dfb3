// Exercises the native bridge from inside the page and reports every check to the probe.
const checks = {};
const native = window.__VORN_NATIVE__;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function rejection(promise, expected) {
  try {
    const value = await promise;
    return `resolved with ${JSON.stringify(value)}`;
  } catch (error) {
    return error === expected ? true : `rejected with ${JSON.stringify(error)}`;
  }
}

// Polls until the condition holds or the time is up; `refresh` fetches what the condition reads.
async function waitFor(condition, ms, refresh = async () => {}) {
  const end = Date.now() + ms;
  await refresh();
  while (!condition() && Date.now() < end) {
    await sleep(20);
    await refresh();
  }
  return condition();
}

try {
  checks['the API is injected'] =
    typeof native?.invoke === 'function' && typeof native?.shell === 'function' && typeof native?.listen === 'function';
  checks['the native handler is out of the page’s reach'] = !window.webkit?.messageHandlers?.vorn;
  try {
    window.__VORN_NATIVE__ = null;
  } catch {
    // strict mode: assignment to a read-only property throws
  }
  checks['the API cannot be replaced'] = window.__VORN_NATIVE__ === native;
  checks['inline scripts are blocked'] = window.__inlineRan !== true;
  try {
    // eslint-disable-next-line no-eval
    eval('1');
    checks['eval is blocked'] = 'eval ran';
  } catch {
    checks['eval is blocked'] = true;
  }

  // Remote pictures are allowed, fonts only from the web-font service (loopback addresses: nothing leaves
  // this machine, and a blocked load is refused before any connection).
  const violations = [];
  document.addEventListener('securitypolicyviolation', (event) => violations.push(event.effectiveDirective));
  const picture = new Image();
  picture.src = 'https://127.0.0.1:9/picture.png';
  document.body.append(picture);
  const font = new FontFace('Probe', 'url(https://127.0.0.1:9/font.woff2)');
  font.load().catch(() => {});
  await waitFor(() => violations.includes('font-src'), 30000);
  checks['remote pictures are allowed'] = !violations.includes('img-src') || violations.join(',');
  checks['fonts from other hosts are blocked'] = violations.includes('font-src') || violations.join(',');

  const echoed = await native.invoke('echo', { b: 'x', a: 1 });
  checks['a command answers with its value'] = JSON.stringify(echoed) === '{"b":"x","a":1}' || JSON.stringify(echoed);
  checks['a command error is the rejection text'] = await rejection(native.invoke('fail', {}), 'Instance not found');
  checks['an unknown command is rejected'] = await rejection(
    native.invoke('not_a_command', {}),
    'command not_a_command not found',
  );
  checks['set_size is refused'] = await rejection(
    native.shell('window.set_size', { width: 10, height: 10 }),
    'window.set_size not allowed',
  );
  checks['the page cannot emit events'] = await rejection(
    native.shell('event.emit', { event: 'tick', payload: {} }),
    'event.emit not allowed',
  );
  checks['open_url refuses file:'] = await rejection(
    native.shell('opener.open_url', { url: 'file:///etc/passwd' }),
    'Not allowed to open url file:///etc/passwd',
  );
  checks['open_url accepts https'] = (await native.shell('opener.open_url', { url: 'https://example.com/ok' })) === null;

  const ticks = [];
  const unlisten = await native.listen('tick', (payload) => ticks.push(payload));
  await native.invoke('emit_ticks', { count: 300 });
  await waitFor(() => ticks.length >= 600, 30000);
  const next = [0, 0];
  let ordered = ticks.length === 600;
  for (const tick of ticks) {
    if (tick.i !== next[tick.t]) ordered = false;
    next[tick.t] += 1;
  }
  checks['events from two threads arrive complete and in order'] = ordered || `got ${ticks.length}`;
  unlisten();
  unlisten();
  // A second listener still subscribed tells when the later ticks have all been delivered.
  const later = [];
  const stopLater = await native.listen('tick', (payload) => later.push(payload));
  await native.invoke('emit_ticks', { count: 5 });
  await waitFor(() => later.length >= 10, 30000);
  checks['no events after unlisten'] = (later.length === 10 && ticks.length === 600) || `got ${ticks.length}, ${later.length}`;
  stopLater();

  // The scripted navigation asks the window first (its timer runs before the task after it), so once the
  // later link click has reached the opener, the navigation has been decided; had it gone through, this
  // script would have ended with its page.
  location.href = 'https://example.com/navigated';
  await new Promise((resolve) => setTimeout(resolve, 0));
  document.getElementById('out').click();
  let opened = [];
  await waitFor(() => opened.includes('https://example.com/from-link'), 30000, async () => {
    opened = await native.invoke('opened_urls', {});
  });
  checks['navigation stays on our origin'] = location.href === 'vorn://app/index.html' || location.href;
  checks['a clicked link opens in the system browser'] =
    opened.includes('https://example.com/from-link') || JSON.stringify(opened);
  checks['a scripted navigation is not handed to the browser'] = !opened.includes('https://example.com/navigated');
} catch (error) {
  checks['no exception'] = String(error);
}
native.invoke('report', { checks });
