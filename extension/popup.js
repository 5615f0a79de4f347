// The toolbar popup: the links found on the current tab, one row per
// distinct address, and what can be done with all of them. The content
// script lists the links; the worker reads and downloads them.
(async function () {
  'use strict';

  const $ = id => document.getElementById(id);
  tarvikApplyTexts(document);

  // The tab the popup is about. Opened as a tab of its own, the popup is
  // about the active tab of another window.
  async function targetTab() {
    const self = await chrome.tabs.getCurrent();
    const tabs = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
    const tab = tabs.find(other => !self || other.id !== self.id);
    if (tab) return tab;
    const all = await chrome.tabs.query({ active: true });
    return all.find(other => !self || other.id !== self.id) || null;
  }

  function status(element, text, kind) {
    element.textContent = text;
    element.className = 'status ' + (kind || '');
  }

  const summary = $('summary');
  const tab = await targetTab();
  let listing = null;
  try {
    listing = tab && (await chrome.tabs.sendMessage(tab.id, { type: 'links' }, { frameId: 0 }));
  } catch (error) {
    listing = null;
  }
  if (!listing) {
    status(summary, tarvikText('noPage'), 'error');
    return;
  }
  const texts = listing.rows.map(row => row.text);
  const results = texts.length === 0 ? [] : await chrome.runtime.sendMessage({ type: 'read', texts });
  // One row per distinct address; the first link text that gave it.
  const rows = [];
  const seen = new Set();
  results.forEach(result => {
    if (!result || seen.has(result.request + '\n' + result.address)) return;
    seen.add(result.request + '\n' + result.address);
    rows.push(result);
  });
  const downloadable = rows.filter(row => row.downloadable);

  const body = $('rows').tBodies[0];
  for (const row of rows) {
    const tr = body.insertRow();
    if (!row.downloadable) tr.className = 'refused';
    tr.insertCell().textContent = row.address;
    const cell = tr.insertCell();
    cell.append(row.downloadable ? tarvikText('ok') : tarvikText(row.reason === 'scheme' ? 'refusedScheme' : 'refusedDamaged'));
    for (const warning of row.warnings) {
      const span = document.createElement('span');
      span.className = warning.severity === 'note' ? 'mild' : 'warn';
      span.textContent = tarvikWarning(warning);
      cell.append(span);
    }
  }
  let text = rows.length === 0 ? tarvikText('noLinks') : tarvikText('found', rows.length, downloadable.length);
  if (listing.skipped > 0) text += ' · ' + tarvikText('skipped', '…');
  status(summary, text);
  for (const id of ['download-all', 'copy-all', 'save-list', 'save-aria2']) $(id).disabled = downloadable.length === 0;

  $('download-all').addEventListener('click', async () => {
    const failures = [];
    for (const row of downloadable) {
      const outcome = await chrome.runtime.sendMessage({ type: 'download', text: row.input });
      if (!outcome || !outcome.ok) failures.push(row.address + ': ' + ((outcome && outcome.error) || '?'));
    }
    if (failures.length > 0) {
      status(summary, tarvikText('failed', failures.join('; ')), 'error');
    } else {
      status(summary, tarvikText('startedAll', downloadable.length), 'ok');
    }
  });
  $('copy-all').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(downloadable.map(row => row.address + '\n').join(''));
      status(summary, tarvikText('copied'), 'ok');
    } catch (error) {
      status(summary, tarvikText('copyFailed') + ': ' + error.message, 'error');
    }
  });
  async function save(name, key) {
    const files = await chrome.runtime.sendMessage({ type: 'batch', texts: downloadable.map(row => row.input) });
    const url = URL.createObjectURL(new Blob([files[key]], { type: 'text/plain;charset=utf-8' }));
    try {
      await chrome.downloads.download({ url, filename: name, conflictAction: 'uniquify', saveAs: false });
    } catch (error) {
      status(summary, tarvikText('failed', error.message), 'error');
    }
  }
  $('save-list').addEventListener('click', () => save('tarvik-links.txt', 'list'));
  $('save-aria2').addEventListener('click', () => save('tarvik-aria2.txt', 'aria2'));
  $('open-tarvik').addEventListener('click', () => {
    chrome.runtime.sendMessage({ type: 'open', text: downloadable.length === 1 ? downloadable[0].input : '' });
  });
  $('options').addEventListener('click', () => chrome.runtime.openOptionsPage());
  document.documentElement.dataset.ready = 'true';
})();
