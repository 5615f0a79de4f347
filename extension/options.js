// The options page: default charset, what a click does, and the aria2
// endpoint, kept with storage.sync.
(async function () {
  'use strict';

  const $ = id => document.getElementById(id);
  tarvikApplyTexts(document);
  const DEFAULTS = { charset: 'auto', click: 'download', aria2On: false, aria2Url: 'http://127.0.0.1:6800/jsonrpc', aria2Secret: '' };

  function status(element, text, kind) {
    element.textContent = text;
    element.className = 'status ' + (kind || '');
  }

  const stored = await chrome.storage.sync.get(DEFAULTS);
  $('charset').value = stored.charset;
  $('click').value = stored.click;
  $('aria2-on').checked = stored.aria2On;
  $('aria2-url').value = stored.aria2Url;
  $('aria2-secret').value = stored.aria2Secret;

  $('form').addEventListener('submit', async event => {
    event.preventDefault();
    const url = $('aria2-url').value.trim();
    if ($('aria2-on').checked && !/^https?:\/\//i.test(url)) {
      status($('status'), tarvikText('aria2BadUrl'), 'error');
      return;
    }
    await chrome.storage.sync.set({
      charset: $('charset').value,
      click: $('click').value,
      aria2On: $('aria2-on').checked,
      aria2Url: url,
      aria2Secret: $('aria2-secret').value,
    });
    status($('status'), tarvikText('saved'), 'ok');
  });
  $('aria2-check').addEventListener('click', async () => {
    status($('aria2-status'), '…');
    const outcome = await chrome.runtime.sendMessage({ type: 'aria2Check', url: $('aria2-url').value.trim(), secret: $('aria2-secret').value });
    if (outcome && outcome.ok) {
      status($('aria2-status'), outcome.message, 'ok');
    } else {
      status($('aria2-status'), (outcome && outcome.error) || '?', 'error');
    }
  });
  document.documentElement.dataset.ready = 'true';
})();
