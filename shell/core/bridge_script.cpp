/*
 * Supplies the two JavaScript sources the shell injects at document start. The page API script
 * numbers each call, sends it as a DOM event and keeps its promise until a reply with the same id
 * comes back. It also fans event messages out to local handlers. The relay script alone sees the
 * native handler: it forwards those DOM events to it and turns native batches back into DOM
 * events.
 */
#include "shell/core/bridge_script.h"

namespace vorn {

// Both scripts run only in the top frame of our own origin; the page and the relay share nothing but
// the document, so they talk through DOM events that carry JSON text.
std::string_view page_api_script() {
    // The script does nothing if the API already exists. dispatchEvent is captured before page
    // code runs, so a later replacement of it does not change how calls leave. Ids restart at 1 in
    // every document, and a reply whose id is not pending is ignored. args are serialised twice
    // because the envelope carries them as JSON text; a failure there, such as a cycle, rejects
    // the call before anything is sent. listen adds the handler before asking the shell and
    // removes it if the shell refuses. The function it resolves to unsubscribes only once, and it
    // leaves alone a set that a newer listen has created.
    return R"JS((() => {
  'use strict';
  if (location.protocol !== 'vorn:' || location.host !== 'app' || window.top !== window) return;
  if (Object.prototype.hasOwnProperty.call(window, '__VORN_NATIVE__')) return;
  const CALL = 'vorn-bridge:call';
  const MESSAGE = 'vorn-bridge:message';
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const pending = new Map();
  const handlers = new Map();
  let nextId = 1;

  function send(kind, name, args) {
    return new Promise((resolve, reject) => {
      let text;
      const id = nextId++;
      try {
        text = JSON.stringify({ id, kind, name: String(name), args: JSON.stringify(args ?? {}) });
      } catch (error) {
        reject(String((error && error.message) || error));
        return;
      }
      pending.set(id, { resolve, reject });
      dispatch.call(doc, new CustomEvent(CALL, { detail: text }));
    });
  }

  doc.addEventListener(MESSAGE, (event) => {
    if (typeof event.detail !== 'string') return;
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (message.kind === 'reply') {
      const call = pending.get(message.id);
      if (!call) return;
      pending.delete(message.id);
      if (message.ok) call.resolve(message.value);
      else call.reject(message.error);
    } else if (message.kind === 'event') {
      const set = handlers.get(message.event);
      if (!set) return;
      for (const handler of [...set]) {
        try {
          handler(message.payload);
        } catch (error) {
          console.error(error);
        }
      }
    }
  });

  async function listen(event, handler) {
    if (typeof handler !== 'function') throw 'listen needs a handler function';
    const name = String(event);
    let set = handlers.get(name);
    if (!set) handlers.set(name, (set = new Set()));
    const entry = (payload) => handler(payload);
    set.add(entry);
    try {
      await send('shell', 'event.listen', { event: name });
    } catch (error) {
      set.delete(entry);
      throw error;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      set.delete(entry);
      if (set.size === 0 && handlers.get(name) === set) handlers.delete(name);
      send('shell', 'event.unlisten', { event: name }).catch(() => {});
    };
  }

  Object.defineProperty(window, '__VORN_NATIVE__', {
    value: Object.freeze({
      invoke: (command, args) => send('invoke', command, args),
      shell: (op, args) => send('shell', op, args),
      listen,
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";
}

std::string_view relay_script() {
    // Each call is passed on as raw text without parsing. __vornDeliver takes an array of message
    // texts and dispatches them in order, so the page script sees replies and events in the order
    // the native side queued them.
    return R"JS((() => {
  'use strict';
  if (location.protocol !== 'vorn:' || location.host !== 'app' || window.top !== window) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vorn;
  if (!handler) return;
  document.addEventListener('vorn-bridge:call', (event) => {
    if (typeof event.detail === 'string') handler.postMessage(event.detail);
  });
  window.__vornDeliver = (messages) => {
    for (const text of messages) {
      document.dispatchEvent(new CustomEvent('vorn-bridge:message', { detail: text }));
    }
  };
})();
)JS";
}

}  // namespace vorn
