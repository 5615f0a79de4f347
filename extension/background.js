// The extension's worker: every conversion runs here, in the page's
// WebAssembly module (engine.js: the module and web/api.js), and so does
// every download. Content scripts only find link texts and send them; they
// never compile the module, which a page's own CSP may forbid. What a message says about a link is never trusted: the
// worker reads the link text again before it downloads anything.
//
// Chromium runs this file as the service worker and loads the module with
// importScripts; Firefox lists the same files as background scripts.
'use strict';

if (typeof importScripts === 'function') importScripts('engine.js', 'texts.js', 'offscreen-copy.js');

const DEFAULTS = {
  charset: 'auto',
  click: 'download',
  aria2On: false,
  aria2Url: 'http://127.0.0.1:6800/jsonrpc',
  aria2Secret: '',
};
// The four schemes, by the field of the module that reads them.
const SCHEME_FIELDS = { thunder: 'thunder', flashget: 'flashget', qqdl: 'qqdl', fs2you: 'rayfile' };
const SCHEME_PREFIX = /^\s*(thunder|flashget|qqdl|fs2you)(?::|%3A)/i;
const LINK_IN_TEXT = /(?:thunder|flashget|qqdl|fs2you)(?::\/\/|%3A%2F%2F)[!#$%&*+\-./0-9:=?@A-Z_a-z~]*/i;
// What one message may ask the worker to read, and how long one text may be
// (the content script's cap per attribute is below this).
const MOST_TEXTS = 5000;
const LONGEST_TEXT = 4 * 1024 * 1024;

let api = null;
function theApi() {
  if (!api) api = TarvikApi(createTarvikModule());
  return api;
}

async function settings() {
  return chrome.storage.sync.get(DEFAULTS);
}

// One link text, read: its readable address, exact request, file name,
// warnings ({ en, zh, severity } each), and whether it may be downloaded (else why
// not: 'damaged' or 'scheme').
function read(text, charset) {
  const match = SCHEME_PREFIX.exec(text);
  const field = match ? SCHEME_FIELDS[match[1].toLowerCase()] : 'plain';
  const change = theApi().change(field, text, charset);
  let reason = null;
  if (!change.downloadable) reason = /^(https?|ftp):\/\//i.test(change.request) ? 'damaged' : 'scheme';
  return {
    input: text,
    address: field === 'plain' ? text : change.texts.plain,
    request: change.request,
    fileName: change.fileName,
    warnings: change.notes[field].concat(change.nameNotes),
    downloadable: change.downloadable,
    reason,
  };
}

function refusal(result) {
  return tarvikText(result.reason === 'scheme' ? 'refusedScheme' : 'refusedDamaged');
}

// Calls `method` of the aria2 JSON-RPC endpoint the user set; throws an
// Error whose message is for the user.
async function aria2Call(config, method, params) {
  const body = {
    jsonrpc: '2.0',
    id: 'tarvik',
    method,
    params: config.aria2Secret === '' ? params : ['token:' + config.aria2Secret, ...params],
  };
  let response;
  try {
    response = await fetch(config.aria2Url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      credentials: 'omit',
      cache: 'no-store',
    });
  } catch (error) {
    throw new Error(tarvikText('aria2Unreachable', config.aria2Url, error.message));
  }
  let answer;
  try {
    answer = await response.json();
  } catch (error) {
    throw new Error(tarvikText('aria2Unreachable', config.aria2Url, 'HTTP ' + response.status));
  }
  if (answer.error) throw new Error(tarvikText('aria2Refused', answer.error.message));
  return answer.result;
}

function checkAria2Url(url) {
  if (!/^https?:\/\//i.test(url)) throw new Error(tarvikText('aria2BadUrl'));
}

// Downloads the link `text` (read again here): to aria2 when the user set it,
// else through the browser, under the readable file name.
async function download(text) {
  const config = await settings();
  const result = read(text, config.charset);
  if (!result.downloadable) return { ok: false, error: refusal(result), result };
  const name = result.fileName;
  if (config.aria2On) {
    checkAria2Url(config.aria2Url);
    const options = name === '' ? {} : { out: name };
    await aria2Call(config, 'aria2.addUri', [[result.request], options]);
    return { ok: true, message: tarvikText('sentAria2', name || result.address), result };
  }
  const request = { url: result.request, conflictAction: 'uniquify', saveAs: false };
  if (name !== '') request.filename = name;
  await chrome.downloads.download(request);
  return { ok: true, message: tarvikText('started', name || result.address), result };
}

// The two files of the page's batch for many link texts: the exact requests
// one a line, and aria2's input file.
function batchFiles(texts, charset) {
  const batch = theApi().batch(texts.join('\n'), charset);
  return { list: batch.list, aria2: batch.aria2 };
}

function openInTarvik(text) {
  return chrome.tabs.create({ url: chrome.runtime.getURL('tarvik.html') + '#' + encodeURIComponent(text) });
}

// The link a context menu was opened on: the one the content script saw
// under the pointer, else the first in the selection, else the link's href.
async function menuTarget(info, tab) {
  if (tab && tab.id !== undefined && tab.id >= 0) {
    try {
      const text = await chrome.tabs.sendMessage(tab.id, { type: 'context-link' }, { frameId: info.frameId || 0 });
      if (text) return text;
    } catch (error) {
      // No content script there (the browser's own pages): the menu's own data.
    }
  }
  for (const candidate of [info.selectionText, info.linkUrl]) {
    const found = candidate && LINK_IN_TEXT.exec(candidate);
    if (found) return found[0];
  }
  return info.selectionText || info.linkUrl || '';
}

// Copies `text`. Firefox's background page has a clipboard of its own;
// Chromium's worker has none and copies through offscreen-copy.js.
async function copyText(text) {
  if (typeof copyWithOffscreenDocument === 'function') return copyWithOffscreenDocument(text);
  await navigator.clipboard.writeText(text);
  return true;
}

const MENU = ['menuCopyAddress', 'menuCopyRequest', 'menuDownload', 'menuOpen'];

// What a menu item does with the link `text`.
async function runMenu(item, text) {
  const config = await settings();
  const result = read(text, config.charset);
  switch (item) {
    case 'menuCopyAddress':
      return { ok: await copyText(result.address), message: tarvikText('copied'), result };
    case 'menuCopyRequest':
      return { ok: await copyText(result.request), message: tarvikText('copied'), result };
    case 'menuDownload':
      return download(text);
    case 'menuOpen':
      await openInTarvik(text);
      return { ok: true, result };
  }
  return { ok: false, error: 'unknown menu item ' + item };
}

function createMenus() {
  chrome.contextMenus.removeAll(() => {
    for (const id of MENU) chrome.contextMenus.create({ id, title: tarvikText(id), contexts: ['link', 'selection'] });
  });
}
chrome.runtime.onInstalled.addListener(createMenus);
chrome.runtime.onStartup.addListener(createMenus);

chrome.contextMenus.onClicked.addListener(async (info, tab) => {
  const text = await menuTarget(info, tab);
  const outcome = await runMenu(info.menuItemId, text).catch(error => ({ ok: false, error: error.message }));
  if (tab && tab.id >= 0) {
    chrome.tabs.sendMessage(tab.id, { type: 'outcome', text, outcome }, { frameId: info.frameId || 0 }).catch(() => {});
  }
});

// Messages from the content scripts, the popup and the options page.
const HANDLERS = {
  async read(message) {
    const config = await settings();
    const texts = message.texts.slice(0, MOST_TEXTS);
    return texts.map(text => (typeof text === 'string' && text.length <= LONGEST_TEXT ? read(text, config.charset) : null));
  },
  download(message) {
    return download(String(message.text));
  },
  async batch(message) {
    const config = await settings();
    return batchFiles(message.texts.map(String), config.charset);
  },
  async open(message) {
    await openInTarvik(String(message.text));
    return { ok: true };
  },
  // The menu's actions, from the content script's choice on a click.
  menu(message) {
    return runMenu(message.item, String(message.text));
  },
  async aria2Check(message) {
    const config = { ...(await settings()), aria2Url: String(message.url), aria2Secret: String(message.secret) };
    checkAria2Url(config.aria2Url);
    const version = await aria2Call(config, 'aria2.getVersion', []);
    return { ok: true, message: tarvikText('aria2Ok', version.version) };
  },
};

chrome.runtime.onMessage.addListener((message, sender, reply) => {
  const handler = message && Object.prototype.hasOwnProperty.call(HANDLERS, message.type) && HANDLERS[message.type];
  if (!handler) return false;
  Promise.resolve()
    .then(() => handler(message, sender))
    .then(reply, error => reply({ ok: false, error: error.message || String(error) }));
  return true;
});
