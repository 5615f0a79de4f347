// Chromium's worker has no clipboard: this hidden document of the
// extension copies for it.
'use strict';

chrome.runtime.onMessage.addListener((message, sender, reply) => {
  if (!message || message.type !== 'offscreen-copy') return false;
  const area = document.getElementById('text');
  area.value = String(message.text);
  area.select();
  reply(document.execCommand('copy'));
  return false;
});
