// Chromium's worker has no clipboard: a hidden document of the extension
// (offscreen.html) copies for it. Only the Chromium build has this file.
'use strict';

// Copies `text`; whether it was copied.
async function copyWithOffscreenDocument(text) {
  if (!(await chrome.offscreen.hasDocument())) {
    try {
      await chrome.offscreen.createDocument({
        url: 'offscreen.html',
        reasons: ['CLIPBOARD'],
        justification: 'Copies the address the user asked to copy',
      });
    } catch (error) {
      // Another copy made it first.
      if (!(await chrome.offscreen.hasDocument())) throw error;
    }
  }
  return (await chrome.runtime.sendMessage({ type: 'offscreen-copy', text })) === true;
}
