// Finds the links of the four schemes on the page: in hrefs, in any
// attribute that holds one (thunderhref, data-*, onclick code), and in text
// outside editable fields, also those added later. The worker reads them;
// this script only marks them and hands a click to the worker. It compiles
// no WebAssembly: the page's CSP may forbid it.
//
// A page is hostile input. The scan runs in slices of a few milliseconds, so
// that 100,000 links do not freeze the tab; an attribute or text longer than
// LONGEST is not read but marked as skipped; the page's own scripts never
// see the worker (messages go through the extension's own channel).
(function () {
  'use strict';

  const QUICK = /(?:thunder|flashget|qqdl|fs2you)(?::|%3A)/i;
  // A link's text: the scheme, then the characters that Base64 texts, their
  // percent escapes and FlashGet's "&" suffix use. Quotes, brackets, commas
  // and blanks end it, as they end a link in onclick code or in prose.
  const LINK = /(?:thunder|flashget|qqdl|fs2you)(?::\/\/|%3A%2F%2F)[!#$%&*+\-./0-9:=?@A-Z_a-z~]*/gi;
  const LONGEST = 2 * 1024 * 1024;
  const SLICE_MS = 8;
  // Link texts per message to the worker. Its answer is marked in one task,
  // and the next frame lays those marks out: laying out a mark costs more
  // than making it, so smaller answers keep both tasks short.
  const SEND_AT_MOST = 250;
  // Where no link is looked for in text.
  const SKIPPED_TAGS = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TEXTAREA', 'INPUT', 'SELECT', 'OPTION', 'IFRAME', 'OBJECT']);
  // Elements after which no mark can stand.
  const UNMARKED_TAGS = new Set(['HTML', 'HEAD', 'BODY', 'TABLE', 'TBODY', 'THEAD', 'TFOOT', 'TR', 'COLGROUP', 'COL', 'SELECT', 'OPTION', 'OPTGROUP', 'TITLE', 'META', 'LINK', 'SCRIPT', 'STYLE']);

  // Link text -> { text, result (the worker's reading, once there), asked,
  // waiting: what to decorate once it is read }.
  const links = new Map();
  // The elements (and text spans) that stand for a link -> its text.
  const linkOf = new WeakMap();
  // A mark -> the element it belongs to.
  const markOwner = new WeakMap();
  // Nodes this script made: never scanned.
  const own = new WeakSet();
  // The titles this script set, so that their change is not a mutation to
  // scan.
  const titles = new WeakMap();
  let skipped = 0;
  let contextLink = null;

  const queue = [];
  let walker = null;
  let scheduled = false;
  const toSend = [];

  function entryOf(text) {
    let entry = links.get(text);
    if (!entry) {
      entry = { text, result: null, asked: false, waiting: [] };
      links.set(text, entry);
    }
    return entry;
  }

  function isEditable(element) {
    const value = element.getAttribute('contenteditable');
    return value !== null && value.toLowerCase() !== 'false';
  }

  // Whether the scan leaves out the content of `node` (an element): this
  // script's own nodes, scripts, fields and what the user edits. Of a field
  // or a script, the attributes are still read.
  function rejected(node) {
    if (own.has(node)) return true;
    if (SKIPPED_TAGS.has(node.tagName) || (node.hasAttributes() && isEditable(node))) {
      scanAttributes(node);
      return true;
    }
    return false;
  }

  function markSkipped(element, length) {
    ++skipped;
    if (!element || !element.isConnected || UNMARKED_TAGS.has(element.tagName)) return;
    const mark = makeMark('skipped', tarvikText('skipped', length));
    element.after(mark);
  }

  function found(text, target) {
    const entry = entryOf(text);
    entry.waiting.push(target);
    if (entry.result) {
      settle(entry);
    } else if (!entry.asked) {
      entry.asked = true;
      toSend.push(entry);
    }
  }

  function scanAttributes(element) {
    if (!element.hasAttributes() || linkOf.has(element)) return;
    const attributes = element.attributes;
    for (let i = 0; i < attributes.length; ++i) {
      const value = attributes[i].value;
      if (value.length < 10) continue;
      if (value.length > LONGEST) {
        if (QUICK.test(value.substring(0, 4096)) || QUICK.test(attributes[i].name)) markSkipped(element, value.length);
        continue;
      }
      if (!QUICK.test(value)) continue;
      LINK.lastIndex = 0;
      let match;
      while ((match = LINK.exec(value))) {
        found(match[0], { element });
        // The element stands for its first link; the others are listed.
        if (!linkOf.has(element)) linkOf.set(element, match[0]);
      }
    }
  }

  function scanText(node) {
    const text = node.data;
    if (text.length < 10) return;
    const parent = node.parentElement;
    if (!parent || linkOf.has(parent) || (parent.closest('a[href]') && linkOf.has(parent.closest('a[href]')))) return;
    if (text.length > LONGEST) {
      if (QUICK.test(text.substring(0, 4096))) markSkipped(parent, text.length);
      return;
    }
    if (!QUICK.test(text)) return;
    LINK.lastIndex = 0;
    let match;
    while ((match = LINK.exec(text))) found(match[0], { textNode: node });
  }

  // The next node of the walk after the subtree of its current node.
  function skipSubtree() {
    let node = walker.nextSibling();
    while (!node && walker.parentNode()) node = walker.nextSibling();
    return node;
  }

  // The next node of the walk that is scanned. The walk takes no filter: a
  // filter is a call from the browser into this script for every node,
  // which costs more than the whole walk.
  function nextNode() {
    let node = walker.nextNode();
    while (node && node.nodeType === Node.ELEMENT_NODE && rejected(node)) node = skipSubtree();
    return node;
  }

  // Whether text under `root` may hold links: not inside an editable field,
  // a script or one of this script's own nodes.
  function scannable(root) {
    if (!root.isConnected || own.has(root)) return false;
    for (let node = root.parentElement; node; node = node.parentElement) {
      if (own.has(node) || SKIPPED_TAGS.has(node.tagName) || isEditable(node)) return false;
    }
    return !document.designMode || document.designMode === 'off';
  }

  function schedule() {
    if (scheduled) return;
    scheduled = true;
    setTimeout(slice, 0);
  }

  // One slice of the scan: as many nodes as SLICE_MS allows. The marks it
  // puts in are not mutations to scan.
  function slice() {
    scheduled = false;
    unobserved(scanSlice);
    send();
    if (walker || queue.length > 0) schedule();
  }

  function scanSlice() {
    const end = performance.now() + SLICE_MS;
    let count = 0;
    while (true) {
      if ((++count & 63) === 0 && performance.now() > end) break;
      if (!walker) {
        const root = queue.shift();
        if (!root) break;
        if (!scannable(root)) continue;
        if (root.nodeType === Node.TEXT_NODE) {
          scanText(root);
          continue;
        }
        if (root.nodeType !== Node.ELEMENT_NODE || rejected(root)) continue;
        scanAttributes(root);
        walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
        continue;
      }
      const node = nextNode();
      if (!node) {
        walker = null;
      } else if (node.nodeType === Node.TEXT_NODE) {
        scanText(node);
      } else {
        scanAttributes(node);
      }
    }
  }

  function send() {
    while (toSend.length > 0) {
      const entries = toSend.splice(0, SEND_AT_MOST);
      chrome.runtime.sendMessage({ type: 'read', texts: entries.map(entry => entry.text) }).then(results => {
        if (!Array.isArray(results)) return;
        unobserved(() => entries.forEach((entry, i) => {
          entry.result = results[i] || null;
          if (entry.result) settle(entry);
        }));
      }, () => {
        // The extension was reloaded or removed: this page keeps its links.
      });
    }
  }

  function tooltip(result) {
    const lines = [result.address];
    for (const warning of result.warnings) lines.push((warning.severity === 'note' ? 'ⓘ ' : '⚠ ') + tarvikWarning(warning));
    if (!result.downloadable) {
      lines.push(tarvikText(result.reason === 'scheme' ? 'refusedScheme' : 'refusedDamaged'));
    } else {
      lines.push(result.fileName === '' ? tarvikText('clickDownloadNoName') : tarvikText('clickDownload', result.fileName));
    }
    return lines.join('\n');
  }

  // A link with notes only (a charset that the host's country settled) is
  // marked, but milder than one with a warning.
  function state(result) {
    if (!result.downloadable) return 'refused';
    if (result.warnings.some(warning => warning.severity !== 'note')) return 'warned';
    return result.warnings.length > 0 ? 'noted' : 'ok';
  }

  const MARK_SIGNS = { ok: '⇩', noted: 'ⓘ', warned: '⚠', refused: '⊘', skipped: '…' };

  // One mark of each kind, cloned for each link: a clone is one call.
  const markTemplates = {};

  function makeMark(kind, title) {
    let template = markTemplates[kind];
    if (!template) {
      template = document.createElement('span');
      template.className = 'tarvik-mark tarvik-' + kind;
      template.textContent = MARK_SIGNS[kind];
      template.setAttribute('role', 'img');
      markTemplates[kind] = template;
    }
    const mark = template.cloneNode(true);
    // Its title is its accessible name too.
    mark.title = title;
    own.add(mark);
    return mark;
  }

  function decorate(element, entry) {
    // An element with several links stands for its first.
    if (element.hasAttribute('data-tarvik-state') || linkOf.get(element) !== entry.text) return;
    element.setAttribute('data-tarvik-state', entry.state);
    element.title = entry.tooltip;
    titles.set(element, entry.tooltip);
    if (!UNMARKED_TAGS.has(element.tagName) && element.isConnected) {
      const mark = makeMark(entry.state, entry.tooltip);
      markOwner.set(mark, element);
      element.parentNode.insertBefore(mark, element.nextSibling);
    }
  }

  // Wraps every read link in the text node in a span of its own.
  function decorateText(node) {
    if (!node.isConnected || !node.parentNode) return;
    const text = node.data;
    const pieces = [];
    LINK.lastIndex = 0;
    let match;
    while ((match = LINK.exec(text))) {
      const entry = links.get(match[0]);
      if (!entry || !entry.tooltip) return; // the rest is read later
      pieces.push({ at: match.index, entry });
    }
    const fragment = document.createDocumentFragment();
    let at = 0;
    for (const piece of pieces) {
      fragment.append(text.slice(at, piece.at));
      const span = document.createElement('span');
      span.className = 'tarvik-text';
      span.textContent = piece.entry.text;
      own.add(span);
      linkOf.set(span, piece.entry.text);
      span.setAttribute('data-tarvik-state', piece.entry.state);
      span.title = piece.entry.tooltip;
      span.tabIndex = 0;
      span.setAttribute('role', 'link');
      fragment.append(span);
      const mark = makeMark(piece.entry.state, piece.entry.tooltip);
      markOwner.set(mark, span);
      fragment.append(mark);
      at = piece.at + piece.entry.text.length;
    }
    fragment.append(text.slice(at));
    if (pieces.length > 0) node.replaceWith(fragment);
  }

  function settle(entry) {
    // Its tooltip and state, once for all the places it stands.
    if (!entry.tooltip) {
      entry.tooltip = tooltip(entry.result);
      entry.state = state(entry.result);
    }
    const waiting = entry.waiting;
    entry.waiting = [];
    for (const target of waiting) {
      if (target.element) {
        decorate(target.element, entry);
      } else {
        decorateText(target.textNode);
      }
    }
  }

  // Runs `write`, which changes the page, with the observer off, so that
  // its changes make no records: what the page changed before is taken
  // first. No page script runs in between.
  function unobserved(write) {
    const before = observer.takeRecords();
    observer.disconnect();
    try {
      write();
    } finally {
      observe();
    }
    if (before.length > 0) onMutations(before);
  }

  // The element that stands for a link at or above `node`.
  function linkElement(node) {
    for (let depth = 0; node && depth < 32; ++depth, node = node.parentNode) {
      if (linkOf.has(node)) return node;
      if (markOwner.has(node)) return markOwner.get(node);
    }
    return null;
  }

  function notice(element, text, kind) {
    let box = element.nextElementSibling;
    while (box && own.has(box) && !box.classList.contains('tarvik-notice')) box = box.nextElementSibling;
    if (!box || !box.classList.contains('tarvik-notice')) {
      box = document.createElement('span');
      box.className = 'tarvik-notice';
      box.setAttribute('role', 'status');
      own.add(box);
      let after = element;
      while (after.nextElementSibling && markOwner.get(after.nextElementSibling) === element) after = after.nextElementSibling;
      if (!element.isConnected || UNMARKED_TAGS.has(element.tagName)) return;
      after.after(box);
    }
    box.dataset.kind = kind;
    box.textContent = text;
  }

  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (error) {
      // Not a secure page, or not focused: the older way.
    }
    const area = document.createElement('textarea');
    own.add(area);
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.cssText = 'position:fixed;top:0;left:0;width:1px;height:1px;opacity:0';
    (document.body || document.documentElement).append(area);
    area.select();
    let done = false;
    try {
      done = document.execCommand('copy');
    } finally {
      area.remove();
    }
    return done;
  }

  function report(element, outcome) {
    if (outcome && outcome.ok) {
      notice(element, outcome.message || tarvikText('copied'), 'ok');
    } else {
      notice(element, tarvikText('failed', (outcome && outcome.error) || '?'), 'error');
    }
  }

  async function activate(element, text) {
    const entry = links.get(text);
    const config = await chrome.storage.sync.get({ click: 'download' });
    if (entry && entry.result && !entry.result.downloadable) {
      notice(element, tooltip(entry.result).split('\n').pop(), 'error');
      return;
    }
    if (config.click === 'copy') {
      const outcome = await chrome.runtime.sendMessage({ type: 'read', texts: [text] });
      const done = outcome && outcome[0] && (await copyText(outcome[0].address));
      notice(element, tarvikText(done ? 'copied' : 'copyFailed'), done ? 'ok' : 'error');
      return;
    }
    if (config.click === 'ask') {
      ask(element, text);
      return;
    }
    report(element, await chrome.runtime.sendMessage({ type: 'download', text }));
  }

  // A small choice of the menu's actions next to the link.
  function ask(element, text) {
    const box = document.createElement('span');
    box.className = 'tarvik-ask';
    own.add(box);
    for (const item of ['menuDownload', 'menuCopyAddress', 'menuCopyRequest', 'menuOpen']) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = tarvikText(item);
      button.addEventListener('click', async event => {
        event.preventDefault();
        event.stopPropagation();
        box.remove();
        report(element, await chrome.runtime.sendMessage({ type: 'menu', item, text }));
      });
      box.append(button);
    }
    element.after(box);
    box.firstChild.focus();
  }

  // A plain click on a link: the worker downloads it instead of the
  // browser trying to open a scheme it does not know. The page's own click
  // handlers (which would call a downloader's plug-in) do not run. Only the
  // user's own clicks count: the page's scripts may click its links too.
  function onClick(event) {
    if (!event.isTrusted || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    const element = linkElement(event.target);
    if (!element) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    activate(element, linkOf.get(element)).catch(error => notice(element, tarvikText('failed', error.message), 'error'));
  }

  // Enter on a link found in text, which is no anchor of its own.
  function onKey(event) {
    const span = event.target;
    if (!event.isTrusted || event.key !== 'Enter' || !own.has(span) || !linkOf.has(span)) return;
    event.preventDefault();
    activate(span, linkOf.get(span)).catch(error => notice(span, tarvikText('failed', error.message), 'error'));
  }

  function onContextMenu(event) {
    const element = linkElement(event.target);
    contextLink = element ? linkOf.get(element) : null;
  }

  function onMutations(records) {
    for (const record of records) {
      if (record.type === 'attributes') {
        const target = record.target;
        if (own.has(target) || record.attributeName === 'data-tarvik-state') continue;
        if (record.attributeName === 'title' && titles.get(target) === target.getAttribute('title')) continue;
        queue.push(target);
      } else if (record.type === 'characterData') {
        queue.push(record.target);
      } else {
        for (const node of record.addedNodes) {
          if (!own.has(node)) queue.push(node);
        }
      }
    }
    if (queue.length > 0) schedule();
  }

  chrome.runtime.onMessage.addListener((message, sender, reply) => {
    switch (message && message.type) {
      case 'links': {
        if (window !== window.top) return false;
        const rows = [];
        for (const entry of links.values()) rows.push({ text: entry.text, result: entry.result });
        reply({ rows, skipped });
        return false;
      }
      case 'context-link':
        if (!contextLink) return false;
        reply(contextLink);
        return false;
      case 'outcome': {
        const element = [...document.querySelectorAll('[data-tarvik-state]')].find(e => linkOf.get(e) === message.text);
        if (element && message.outcome) report(element, message.outcome);
        return false;
      }
    }
    return false;
  });

  document.addEventListener('click', onClick, true);
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('contextmenu', onContextMenu, true);
  const observer = new MutationObserver(onMutations);
  function observe() {
    observer.observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
  }
  observe();
  queue.push(document.documentElement);
  schedule();
})();
