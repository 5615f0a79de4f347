// Fills the Tarvik page's five fields from the link after "#": the page
// opened from the menu or the popup.
(function () {
  'use strict';

  const FIELDS = { thunder: 'thunder', flashget: 'flashget', qqdl: 'qqdl', fs2you: 'rayfile' };
  let text = '';
  try {
    text = decodeURIComponent(location.hash.slice(1));
  } catch (error) {
    text = '';
  }
  if (text === '') return;
  const scheme = /^\s*(thunder|flashget|qqdl|fs2you)(?::|%3A)/i.exec(text);
  const field = document.getElementById(scheme ? FIELDS[scheme[1].toLowerCase()] : 'plain');
  if (!field) return;
  field.value = text;
  field.dispatchEvent(new Event('input'));
})();
