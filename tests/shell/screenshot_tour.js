// The tour of the real window for review screenshots (run by vorn-screenshot-tour, see screenshots.sh):
// at each window size and in each appearance, every screen, the Settings sections, the four dialogs, an open
// drop-down list and the instance menu; then, with enough instances for the sidebar to scroll, the last card's
// open menu and the menu of a card cut by the sidebar's edge at the launcher's own size and the smallest.
// Each step clicks as a player would, waits for the end state, and answers {shot}, {resize} or {done}.
(() => {
  // A common large window, the launcher's own size and the smallest.
  const SIZES = [
    [1440, 900],
    [1220, 760],
    [980, 640],
  ];
  const APPEARANCES = ['dark', 'light'];
  const SCREENS = [
    ['Home', 'home'],
    ['Modpacks', 'modpacks'],
    ['Mods', 'mods'],
    ['Servers', 'servers'],
    ['Wardrobe', 'wardrobe'],
    ['Versions', 'versions'],
    ['Patch notes', 'patch-notes'],
  ];
  const SETTINGS = ['Account', 'Updates', 'Launcher', 'Network', 'Game & Java', 'About'];

  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // Limits are generous: a loaded machine is slow, never wrong.
  async function until(what, test, ms = 60000) {
    const end = Date.now() + ms;
    for (;;) {
      const value = test();
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await pause(50);
    }
  }

  const text = (el) => (el.textContent || '').replace(/\s+/g, ' ').trim();
  const find = (selector, label, root = document) => [...root.querySelectorAll(selector)].find((el) => text(el) === label);
  async function click(selector, label, root) {
    const el = await until(`${selector} "${label ?? ''}"`, () =>
      label === undefined ? (root ?? document).querySelector(selector) : find(selector, label, root),
    );
    el.click();
  }

  const content = () => document.querySelector('.content-area');
  const dialog = () => document.querySelector('.modal-card');
  const busy = () => document.querySelector('.content-area [role="status"], .modal-card [role="status"]');

  // Finishes transitions and holds endless animations at a fixed moment (the shooting star at its brightest),
  // so each capture shows a still picture.
  async function still() {
    await frame();
    for (const animation of document.getAnimations()) {
      const timing = animation.effect && animation.effect.getComputedTiming();
      if (timing && timing.iterations === Infinity) {
        animation.pause();
        animation.currentTime = 880;
      } else {
        try {
          animation.finish();
        } catch {
          animation.cancel();
        }
      }
    }
    await frame();
    await frame();
  }

  async function view(label, id) {
    await click('.nav-pill', label);
    await until(`the ${label} screen`, () => content() && content().dataset.view === id);
    await until(`the ${label} screen to load`, () => !busy());
  }

  async function settingsSection(label) {
    if (content().dataset.view !== 'settings') {
      await click('.settings-button');
      await until('the Settings screen', () => content().dataset.view === 'settings');
    }
    await click('.settings-menu-item', label);
    await until(`the ${label} section`, () => find('.settings-menu-item.active', label));
  }

  async function closeDialog() {
    const card = dialog();
    if (!card) return;
    const button =
      card.querySelector('[aria-label="Close"]') ||
      [...card.querySelectorAll('button')].find((b) => ['Cancel', 'Later'].includes(text(b)));
    if (!button) throw new Error('the dialog has no close button');
    button.click();
    await until('the dialog to close', () => !dialog());
  }

  // A key pressed on an element, as the page's keyboard handlers see it.
  const key = (el, name) => el.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));

  async function appearance(value) {
    await settingsSection('Launcher');
    await click('.segmented[aria-label="Appearance"] .segmented-btn', value[0].toUpperCase() + value.slice(1));
    await until(`the ${value} appearance`, () => document.documentElement.dataset.appearance === value);
  }

  const steps = [];
  const shot = (name, run) => steps.push({ name, run });
  const act = (run) => steps.push({ run });

  act(async () => {
    await until('the start-up data', () => find('.sidebar-version', 'Vorn 1.1.0'));
    // The update found at start-up opens its dialog: it is shown later in the tour.
    await until('the update dialog of the start-up check', () => dialog());
    await closeDialog();
  });
  for (const [width, height] of SIZES) {
    steps.push({ resize: [width, height] });
    act(() => until(`the page at ${width}x${height}`, () => innerWidth === width && innerHeight === height));
    for (const look of APPEARANCES) {
      const name = (what) => `${width}x${height}-${look}-${what}`;
      act(() => appearance(look));
      for (const [label, id] of SCREENS) shot(name(id), () => view(label, id));
      for (const section of SETTINGS) {
        shot(name(`settings-${section.toLowerCase().replace(/[^a-z]+/g, '-')}`), () => settingsSection(section));
      }
      shot(name('dialog-update'), async () => {
        await settingsSection('Updates');
        await click('.update-status-card button', 'Install Update');
        await until('the update dialog', () => dialog());
      });
      act(closeDialog);
      shot(name('dialog-new-instance'), async () => {
        await click('[aria-label="Create or import instance"]');
        await until('the New Instance dialog', () => dialog());
        await until('the loader versions', () => !busy());
      });
      act(closeDialog);
      // An open drop-down list over the dialog, the option under the keyboard marked.
      shot(name('dialog-new-instance-list'), async () => {
        await click('[aria-label="Create or import instance"]');
        await until('the New Instance dialog', () => dialog());
        await until('the loader versions', () => !busy());
        const version = dialog().querySelector('[role="combobox"]');
        version.focus();
        key(version, 'ArrowDown');
        await until('the open list', () => document.querySelector('.select-list'));
        key(version, 'ArrowDown');
      });
      act(closeDialog);
      // The instance menu opened from the keyboard, its second item focused.
      shot(name('instance-menu'), async () => {
        await view('Home', 'home');
        const button = document.querySelector('.card-menu-button');
        button.focus();
        key(button, 'Enter');
        await until('the instance menu', () => document.activeElement && document.activeElement.closest('.instance-menu'));
        key(document.activeElement, 'ArrowDown');
      });
      act(async () => {
        key(document.activeElement, 'Escape');
        await until('the instance menu to close', () => !document.querySelector('.instance-menu'));
      });
      shot(name('dialog-instance-settings'), async () => {
        await view('Home', 'home');
        await click('.card-menu-button');
        await click('.instance-menu .menu-item', 'Settings');
        await until('the Instance Settings dialog', () => dialog());
      });
      act(closeDialog);
      shot(name('dialog-sign-in'), async () => {
        await click('.account-pill');
        await click('.account-menu .menu-item', 'Sign in with Microsoft');
        await until('the sign-in code', () => dialog() && /WXYZ-1234/.test(text(dialog())));
      });
      act(closeDialog);
    }
  }

  // Creates an instance through the New Instance dialog, as a player would.
  async function createInstance(name) {
    const count = document.querySelectorAll('.instance-card').length;
    await click('[aria-label="Create or import instance"]');
    await until('the New Instance dialog', () => dialog());
    await until('the loader versions', () => !busy());
    const input = dialog().querySelector('input.glass-input');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, name);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await click('.modal-card button[type="submit"]');
    await until(`the instance ${name}`, () => !dialog() && document.querySelectorAll('.instance-card').length > count);
  }

  act(async () => {
    for (let n = document.querySelectorAll('.instance-card').length; n < 12; n++) await createInstance(`World ${n + 1}`);
    await until('the toasts to go', () => !document.querySelector('.toast'));
  });
  for (const [width, height] of SIZES.slice(1)) {
    steps.push({ resize: [width, height] });
    act(() => until(`the page at ${width}x${height}`, () => innerWidth === width && innerHeight === height));
    for (const look of APPEARANCES) {
      act(() => appearance(look));
      // The sidebar scrolled to its end and its last card's menu opened with a click.
      shot(`${width}x${height}-${look}-instance-menu-last-card`, async () => {
        await view('Home', 'home');
        const list = document.querySelector('.instance-list');
        list.scrollTop = list.scrollHeight;
        await until('the sidebar at its end', () => list.scrollTop + list.clientHeight >= list.scrollHeight - 1);
        [...document.querySelectorAll('.card-menu-button')].at(-1).click();
        await until('the menu placed', () => {
          const menu = document.querySelector('.instance-menu');
          return menu && getComputedStyle(menu).visibility === 'visible';
        });
      });
      act(async () => {
        key(document.body, 'Escape');
        await until('the instance menu to close', () => !document.querySelector('.instance-menu'));
      });
      // A card's menu button cut in half by the sidebar's bottom edge, clicked while another card's menu is
      // open: the card comes into view and its menu opens by it.
      shot(`${width}x${height}-${look}-instance-menu-cut-card`, async () => {
        // Clicked with the mouse: no keyboard ring left from the earlier steps.
        document.activeElement?.blur();
        const list = document.querySelector('.instance-list');
        list.scrollTop = 0;
        await until('the sidebar at its start', () => list.scrollTop === 0);
        const edge = () => list.getBoundingClientRect().top + list.clientTop + list.clientHeight;
        const buttons = [...document.querySelectorAll('.card-menu-button')];
        const at = buttons.findIndex((b) => b.getBoundingClientRect().bottom > edge());
        const target = buttons[at];
        const cut = () => {
          const r = target.getBoundingClientRect();
          return r.top < edge() - 4 && r.bottom > edge() + 4;
        };
        const r = target.getBoundingClientRect();
        list.scrollTop += Math.round(r.top + r.height / 2 - edge());
        await until('the card cut by the edge', cut);
        const other = buttons[at - 3];
        other.click();
        await until('the other card\'s menu', () => other.getAttribute('aria-expanded') === 'true');
        target.click();
        await until('the cut card\'s menu placed', () => {
          const menu = document.querySelector('.instance-menu');
          return (
            target.getAttribute('aria-expanded') === 'true' &&
            target.getBoundingClientRect().bottom <= edge() + 1 &&
            menu &&
            getComputedStyle(menu).visibility === 'visible'
          );
        });
      });
      act(async () => {
        key(document.body, 'Escape');
        await until('the instance menu to close', () => !document.querySelector('.instance-menu'));
      });
    }
  }

  window.__vornTour = {
    async step(index) {
      const step = steps[index];
      if (!step) return { done: true };
      if (step.resize) return { resize: step.resize };
      await step.run();
      if (!step.name) return { next: true };
      await still();
      return { shot: step.name };
    },
  };
})();
