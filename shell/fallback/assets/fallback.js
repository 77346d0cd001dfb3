// Stand-in page used until the front end is built: proves the road from the page to the dispatcher.
const native = window.__VORN_NATIVE__;
const status = document.getElementById('status');
const header = document.querySelector('header');

document.getElementById('minimize').onclick = () => native.shell('window.minimize');
document.getElementById('maximize').onclick = () => native.shell('window.toggle_maximize');
document.getElementById('close').onclick = () => native.shell('window.close');
header.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || event.target !== header) return;
  native.shell(event.detail === 2 ? 'window.toggle_maximize' : 'window.start_dragging');
});

native
  .invoke('get_bootstrap', {})
  .then((data) => {
    status.textContent = `Connected. Version ${data && data.appVersion ? data.appVersion : '?'}`;
  })
  .catch((error) => {
    status.textContent = `Bootstrap failed: ${error}`;
  });
