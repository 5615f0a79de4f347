// The page: moves the fields' texts through the module (TarvikApi) and shows
// what comes back. Every conversion is the module's: the fields' in this
// thread, the batch's in a Web Worker, whose table is drawn only where it is
// in view.
(function () {
  'use strict';

  // The page's texts: key -> [Chinese, English].
  const TEXTS = {
    tagline: ['下载地址与迅雷、快车、旋风、RayFile 链接互相转换。全部在本页内完成，不发送任何数据。',
      'Converts download addresses to and from Thunder, FlashGet, QQ Whirlwind and RayFile links. All of it happens in this page: nothing is sent anywhere.'],
    single: ['地址转换', 'One address'],
    charset: ['字符集', 'Charset'],
    auto: ['自动', 'Auto'],
    hint: ['在任一框中输入或粘贴，其余四框随即改写。', 'Type or paste into any field: the other four are rewritten at once.'],
    plain: ['普通地址', 'Plain address'],
    thunder: ['迅雷地址', 'Thunder link'],
    flashget: ['快车地址', 'FlashGet link'],
    qqdl: ['旋风地址', 'QQ Whirlwind link'],
    rayfile: ['RayFile地址', 'RayFile link'],
    copy: ['复制', 'Copy'],
    copyRequest: ['复制请求', 'Copy request'],
    copyHint: ['“复制请求”给出服务器认得的精确地址，下载工具和浏览器要的是它；“复制”给出给人看的可读地址。',
      '“Copy request” gives the exact request that the server knows: that is what a downloader or a browser needs. “Copy” gives the readable address, for people.'],
    copied: ['已复制', 'Copied'],
    copiedAddress: ['已复制地址', 'Address copied'],
    copiedRequest: ['已复制请求', 'Request copied'],
    copiedLink: ['已复制{0}', '{0} copied'],
    copiedAddresses: ['已复制 {0} 个地址', '{0} addresses copied'],
    copiedRequests: ['已复制 {0} 个请求', '{0} requests copied'],
    copyFailed: ['无法复制：请选中后按 Ctrl+C', 'Could not copy: select it and press Ctrl+C'],
    open: ['打开', 'Open'],
    openTitle: ['以精确请求打开：', 'Open as the exact request: '],
    openRow: ['打开：第 {0} 行的地址', 'Open: the address of line {0}'],
    cannotOpen: ['不能打开：不是 http、https 或 ftp 地址', 'Cannot be opened: not an http, https or ftp address'],
    batch: ['批量转换', 'Many links'],
    batchLabel: ['粘贴多个链接，或整个网页、帖子的文字：', 'Paste many links, or the text of a whole page or post:'],
    copyAll: ['复制全部地址', 'Copy all addresses'],
    copyAllRequests: ['复制全部请求', 'Copy all requests'],
    batchCopyHint: ['下载工具要的是请求：“复制全部请求”或下载地址列表；“复制全部地址”给出可读的地址。',
      'A downloader needs the requests: “Copy all requests” or the downloaded list; “Copy all addresses” gives the readable addresses.'],
    downloadList: ['下载地址列表 (.txt)', 'Download list (.txt)'],
    downloadAria2: ['下载 aria2 输入文件', 'Download aria2 input file'],
    includeIncomplete: ['复制和下载时包括不完整的链接', 'Include incomplete links in copies and downloads'],
    filter: ['显示', 'Show'],
    filterAll: ['全部（有问题的在前）', 'All (problems first)'],
    filterProblems: ['只看有问题的', 'Problems only'],
    filterFailed: ['只看失败的', 'Failed only'],
    filterIncomplete: ['只看不完整的', 'Incomplete only'],
    filterConverted: ['只看已转换的', 'Converted only'],
    results: ['转换结果', 'Results'],
    colInput: ['输入', 'Input'],
    colAddress: ['普通地址', 'Plain address'],
    colStatus: ['状态', 'Status'],
    colActions: ['操作', 'Actions'],
    converted: ['已转换', 'Converted'],
    incomplete: ['不完整', 'Incomplete'],
    failed: ['失败', 'Failed'],
    line: ['第 {0} 行', 'line {0}'],
    copyRowAddress: ['复制：第 {0} 行的地址', 'Copy: the address of line {0}'],
    copyRowRequest: ['复制请求：第 {0} 行', 'Copy request: line {0}'],
    counts: ['已转换 {0} 个，不完整 {1} 个，失败 {2} 个', '{0} converted, {1} incomplete, {2} failed'],
    duplicates: ['，重复 {0} 个已略去', ', {0} duplicates left out'],
    otherLines: ['，{0} 行无链接的文字', ', {0} lines of text without a link'],
    converting: ['正在转换…', 'Converting…'],
    readAs: ['按{0}读取', 'read as a {0}'],
    takenAsAddress: ['不是链接：当作普通地址', 'not a link: taken as a plain address'],
    nameAs: ['名称按 {0} 读取', 'name read as {0}'],
    bytesAs: ['链接中名称为 {0} 字节', 'links carry the name as {0} bytes'],
    notText: ['部分字节不是文本，显示为 �', 'some bytes are not text and show as �'],
    replacement: ['地址中有 �：它代表原来不是文本的字节，这些字节已经丢失', 'the address holds �: it stands for bytes that were not text, and they are lost'],
    invisible: ['地址中有看不见或改变文字方向的字符，逐字显示为：', 'the address holds invisible or direction characters; character by character it reads:'],
    pastedLinks: ['粘贴的文字中有 {0} 个链接，这里只取了第一个。', 'The pasted text holds {0} links; this field took the first.'],
    pastedLines: ['粘贴的文字有 {0} 行，这里只取了第一行。', 'The pasted text has {0} lines; this field took the first.'],
    pastedLink: ['已从粘贴的文字中取出链接。', 'The link was taken out of the pasted text.'],
    cutShort: ['链接不完整：结尾缺失，地址可能被截断', 'Link cut off at the end: the address may be cut short'],
    noAddress: ['读不出地址', 'No address could be read'],
    held: ['粘贴的大段文字：{0} 行，{1} 个字符，排在输入框的文字之前。它不放进输入框，以免页面变慢。',
      'A large pasted text: {0} lines, {1} characters, before the text in the box. It is kept out of the box, which would slow the page.'],
    heldEdit: ['放回输入框编辑（会变慢）', 'Put it in the box to edit (slow)'],
    heldClear: ['移除', 'Remove'],
    heldRemoved: ['已移除粘贴的大段文字', 'The large pasted text is removed'],
    sendToBatch: ['把整段文字送到批量转换', 'Send the whole text to the batch'],
    sentToBatch: ['整段文字已送到批量转换', 'The whole text is in the batch'],
    noModule: ['此浏览器无法运行本页的转换程序（需要 WebAssembly）', 'This browser cannot run the converter of this page (it needs WebAssembly)'],
    footer: ['下载的地址列表是精确请求（每行一个，可交给 wget、curl）；aria2 输入文件另带可读的文件名。不完整的链接只在勾选后才包括在内。',
      'The downloaded list holds the exact requests, one a line (for wget or curl); the aria2 input file adds readable file names. Incomplete links are in them only when ticked.'],
    languageSwitch: ['English', '中文'],
  };
  const FORM_NAMES = {
    plain: ['普通地址', 'plain address'],
    thunder: ['迅雷链接', 'Thunder link'],
    flashget: ['快车链接', 'FlashGet link'],
    qqdl: ['旋风链接', 'QQ Whirlwind link'],
    rayfile: ['RayFile 链接', 'RayFile link'],
  };
  const OPENABLE = /^(https?|ftp):\/\//i;

  let language = /^zh\b/i.test(navigator.language || '') ? 0 : 1;
  const t = (key, ...args) => TEXTS[key][language].replace(/\{(\d)\}/g, (_, i) => args[i]);
  const $ = id => document.getElementById(id);
  // The module gives each warning in both languages.
  const warningText = warning => warning[language === 0 ? 'zh' : 'en'];
  // A note (a charset that the host's country settled) is shown, but
  // milder than a warning.
  const noteClass = warning => warning.severity === 'note' ? 'mild' : 'warn';

  // Characters that show as nothing or reorder the text around them: C0 and
  // C1 controls, format characters (direction controls, zero-width
  // characters, the BOM), line and paragraph separators, and the other
  // default-ignorable ones.
  const INVISIBLE = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{DI}]/u;
  const INVISIBLE_ALL = new RegExp(INVISIBLE.source, 'gu');
  // A batch below this many characters converts at every keystroke; a larger
  // one once typing pauses for TYPING_PAUSE ms.
  const QUICK_SIZE = 20000;
  const TYPING_PAUSE = 150;
  // A paste into the batch box of this many characters or more is held
  // beside the box: a text box of 100,000 lines takes seconds to paste into
  // and most of a second per key in the browser itself.
  const HELD_SIZE = 100000;
  // Pixels of rows drawn above and below the table's view.
  const OVERSCAN = 600;
  // States by their code in the packed table, and the order rows are shown in.
  const STATE_CODE = Object.fromEntries(TarvikApi.STATES.map((state, code) => [state, code]));
  const FILTERS = {
    all: ['failed', 'incomplete', 'converted'],
    problems: ['failed', 'incomplete'],
    failed: ['failed'],
    incomplete: ['incomplete'],
    converted: ['converted'],
  };
  const decoder = new TextDecoder('utf-8');

  let api;
  try {
    api = TarvikApi(createTarvikModule());
  } catch (error) {
    const message = document.createElement('p');
    message.className = 'failure';
    message.setAttribute('role', 'alert');
    message.textContent = t('noModule') + ' (' + error + ')';
    document.querySelector('main').prepend(message);
    return;
  }

  function element(tag, className, ...children) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    made.append(...children);
    return made;
  }

  function button(key, className) {
    const made = element('button', className);
    made.type = 'button';
    made.dataset.t = key;
    made.textContent = t(key);
    return made;
  }

  // `text` as nodes in which each invisible character stands as ⟨U+202E⟩.
  function visible(text) {
    if (!INVISIBLE.test(text)) return [text];
    const nodes = [];
    let at = 0;
    for (const match of text.matchAll(INVISIBLE_ALL)) {
      if (match.index > at) nodes.push(text.slice(at, match.index));
      const code = match[0].codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
      nodes.push(element('span', 'invisible', '⟨U+' + code + '⟩'));
      at = match.index + match[0].length;
    }
    if (at < text.length) nodes.push(text.slice(at));
    return nodes;
  }

  // Says `text` once through the page's one live region.
  function announce(text) {
    const region = $('announce');
    region.textContent = region.textContent === text ? text + '\u00A0' : text;
  }

  // The five fields, in dialog order, from one template.
  for (const field of api.FIELDS) {
    const block = $('field-template').content.firstElementChild.cloneNode(true);
    const label = block.querySelector('label');
    label.htmlFor = field;
    label.dataset.t = field;
    const input = block.querySelector('textarea');
    input.id = field;
    input.setAttribute('aria-describedby', field + '-note');
    block.querySelector('.note').id = field + '-note';
    block.querySelector('button.copy').dataset.for = field;
    if (field === 'plain') {
      const request = button('copyRequest', 'copy');
      request.id = 'plain-copy-request';
      request.dataset.for = field;
      request.dataset.kind = 'request';
      const open = element('a', 'open', t('open'));
      open.id = 'plain-open';
      open.target = '_blank';
      open.rel = 'noopener noreferrer';
      open.dataset.t = 'open';
      open.setAttribute('role', 'link');
      open.setAttribute('aria-disabled', 'true');
      open.setAttribute('aria-describedby', 'plain-open-reason');
      block.querySelector('.tools').append(request, open);
      const reason = element('p', 'reason');
      reason.id = 'plain-open-reason';
      block.append(reason);
    }
    $('fields').append(block);
  }
  const charset = $('charset');
  const fitsItself = typeof CSS !== 'undefined' && CSS.supports('field-sizing', 'content');
  let source = null;
  let lastChange = null;
  // The text last pasted into a field that held more than that field took.
  let pasted = null;
  let inserting = false;

  // Grows a field to its text where the browser does not.
  function fit(field) {
    if (fitsItself) return;
    const box = $(field);
    box.style.height = 'auto';
    box.style.height = box.scrollHeight + 'px';
  }

  function showNotes(note, notes) {
    note.replaceChildren(...notes.map(([kind, ...content]) => element('span', kind, ...content)));
  }

  function showChange() {
    const change = lastChange;
    api.FIELDS.forEach(field => {
      const notes = [];
      if (pasted && pasted.field === field) {
        const offer = [t(pasted.kind, pasted.count)];
        if (pasted.count > 1) offer.push(' ', button('sendToBatch', 'send'));
        notes.push(['info', ...offer]);
      }
      if (change) {
        notes.push(...change.notes[field].map(text => [noteClass(text), warningText(text)]));
        if (field === source) {
          if (change.form !== field && change.form !== 'plain') notes.unshift(['info', t('readAs', FORM_NAMES[change.form][language])]);
          if (change.form === 'plain' && field !== 'plain') notes.unshift(['info', t('takenAsAddress')]);
        }
        if (field === 'plain') {
          const text = $('plain').value;
          if (!change.complete) notes.unshift(['warn strong', t('cutShort')]);
          if (!change.ascii && change.charsetRead !== 'raw') {
            const name = [...charset.options].find(option => option.value === change.charsetRead).text;
            notes.push(['info', source === 'plain' ? t('bytesAs', name) : t('nameAs', name)]);
          }
          if (!change.textIsValid) notes.push(['warn', t('notText')]);
          if (source === 'plain' && text.includes('\uFFFD')) notes.push(['warn', t('replacement')]);
          if (INVISIBLE.test(text)) notes.push(['warn', t('invisible') + ' ', element('span', 'shown', ...visible(text))]);
        }
      }
      showNotes($(field + '-note'), notes);
    });
    const open = $('plain-open');
    const openable = change !== null && OPENABLE.test(change.request);
    if (openable) {
      open.href = change.request;
      open.title = t('openTitle') + change.request;
    } else {
      open.removeAttribute('href');
      open.removeAttribute('title');
    }
    open.setAttribute('aria-disabled', String(!openable));
    $('plain-open-reason').textContent = change === null || openable || change.request === '' ? '' : t('cannotOpen');
  }

  function convert(field) {
    source = field;
    const text = $(field).value;
    // An empty field empties the others: there is no address.
    lastChange = text === '' ? null : api.change(field, text, charset.value);
    api.FIELDS.forEach(other => {
      if (other === field) return;
      $(other).value = lastChange ? lastChange.texts[other] : '';
      fit(other);
    });
    fit(field);
    showChange();
  }

  // Of a text pasted into a field, takes the one link in it (after a label,
  // before other text), or the first of several links or lines; with more
  // than one, keeps the whole text to offer to the batch. A text that is one
  // link, however wrapped, is pasted as it is: the module reads it.
  function pasteInto(field, event) {
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (text === '') return;
    const found = api.find(text);
    const lines = text.split(/\r\n|\r|\n/).map(line => line.trim()).filter(line => line !== '');
    let taken = null;
    let kind = 'pastedLink';
    let count = found.count;
    if (found.count > 1) {
      taken = found.first;
      kind = 'pastedLinks';
    } else if (found.count === 1) {
      if (lines.length > 1 || api.change(field, text, charset.value).form === 'plain') taken = found.first;
    } else if (lines.length > 1) {
      taken = lines[0];
      kind = 'pastedLines';
      count = lines.length;
    }
    if (taken === null) return;
    event.preventDefault();
    pasted = { field, kind, count, text };
    const box = $(field);
    inserting = true;
    try {
      if (!document.execCommand('insertText', false, taken)) {
        box.setRangeText(taken, box.selectionStart, box.selectionEnd, 'end');
        convert(field);
      }
    } finally {
      inserting = false;
    }
  }

  async function writeClipboard(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (e) {
      return false;
    }
  }

  // Copies `text`; the button says so for a moment, the live region once.
  async function copy(pressed, text, said) {
    const done = await writeClipboard(text);
    announce(done ? said : t('copyFailed'));
    pressed.textContent = t(done ? 'copied' : 'copyFailed');
    setTimeout(() => { pressed.textContent = t(pressed.dataset.t); }, 1500);
  }

  function download(name, parts) {
    const url = URL.createObjectURL(new Blob(parts, { type: 'text/plain;charset=utf-8' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // The batch. `shown` is the packed result on screen (api.batchTable's);
  // `order` the rows in view order under the filter, `heights` their drawn
  // heights (0: not drawn yet).
  const batchInput = $('batch-input');
  const view = $('batch-view');
  const resultsTable = $('batch-results');
  const body = resultsTable.tBodies[0];
  let shown = null;
  let order = new Uint32Array(0);
  let heights = new Float32Array(0);
  let measured = { sum: 0, count: 0 };
  let viewWidth = 0;
  let drawPending = false;
  // The rows in the document: positions drawnFrom on, in order.
  let drawn = [];
  let drawnFrom = 0;
  let worker = null;
  let sent = 0;
  let busy = false;
  let waiting = false;
  let timer = 0;
  let announceCounts = false;
  // The large pasted text that comes before the box's own, and its lines.
  let held = '';
  let heldLines = 0;

  function startWorker() {
    try {
      const url = URL.createObjectURL(new Blob(['(' + tarvikEngine.toString() + ')(self);'], { type: 'text/javascript' }));
      worker = new Worker(url);
      worker.onmessage = ({ data }) => {
        URL.revokeObjectURL(url);
        if (data.error !== undefined) {
          workerFailed();
        } else {
          received(data.id, data.result);
        }
      };
      worker.onerror = event => {
        event.preventDefault();
        workerFailed();
      };
    } catch (error) {
      worker = null;
    }
  }

  // Without its worker the page converts the batch itself.
  function workerFailed() {
    if (worker) worker.terminate();
    worker = null;
    busy = false;
    waiting = true;
    if (!timer) sendBatch();
  }

  // The batch's whole text: the held text, then the box's.
  function batchText() {
    const typed = batchInput.value;
    if (held === '') return typed;
    return typed === '' ? held : held + '\n' + typed;
  }

  function batchSize() {
    return held.length + batchInput.textLength;
  }

  function hold(text) {
    held = held === '' ? text : held + '\n' + text;
    heldLines = 1;
    for (let at = held.indexOf('\n'); at >= 0; at = held.indexOf('\n', at + 1)) ++heldLines;
    showHeld();
  }

  function showHeld() {
    $('batch-held').hidden = held === '';
    $('batch-held-text').textContent = held === '' ? '' : t('held', heldLines, held.length);
  }

  function releaseHeld() {
    held = '';
    heldLines = 0;
    showHeld();
  }

  // Puts `text` in the batch, in place of what it held.
  function fillBatch(text) {
    releaseHeld();
    if (text.length >= HELD_SIZE) {
      batchInput.value = '';
      hold(text);
    } else {
      batchInput.value = text;
    }
    announceCounts = true;
    batchChanged(true);
  }

  function batchChanged(immediate) {
    clearTimeout(timer);
    timer = 0;
    if (batchSize() === 0) {
      ++sent;
      waiting = false;
      show(null);
      return;
    }
    waiting = true;
    resultsTable.dataset.state = 'pending';
    if (!shown) $('batch-counts').textContent = t('converting');
    timer = setTimeout(sendBatch, immediate || batchSize() < QUICK_SIZE ? 0 : TYPING_PAUSE);
  }

  // Sends the text as it is now; while a batch is out, its reply sends it.
  function sendBatch() {
    timer = 0;
    if (busy || !waiting) return;
    waiting = false;
    const message = { id: ++sent, text: batchText(), charset: charset.value };
    if (worker) {
      busy = true;
      worker.postMessage(message);
    } else {
      received(message.id, api.batchTable(message.text, message.charset));
    }
  }

  function received(id, result) {
    busy = false;
    if (id === sent) show(result);
    if (waiting && !timer) sendBatch();
    resultsTable.dataset.state = waiting || busy ? 'pending' : 'done';
  }

  function rowAt(index) {
    return api.parseRow(decoder.decode(shown.table.subarray(shown.starts[index], shown.starts[index + 1])));
  }

  function arrange() {
    const states = shown ? shown.states : new Uint8Array(0);
    const wanted = FILTERS[$('batch-filter').value].map(state => STATE_CODE[state]);
    const size = wanted.reduce((sum, code) => sum + (shown ? shown.counts[code] : 0), 0);
    order = new Uint32Array(size);
    let at = 0;
    for (const code of wanted) {
      for (let i = 0; i < states.length; ++i) {
        if (states[i] === code) order[at++] = i;
      }
    }
    heights = new Float32Array(size);
    measured = { sum: 0, count: 0 };
    resultsTable.setAttribute('aria-rowcount', String(size + 1));
  }

  function show(result) {
    shown = result;
    arrange();
    showCounts();
    redraw();
    if (shown && announceCounts) announce($('batch-counts').textContent);
    announceCounts = false;
    resultsTable.dataset.state = waiting || busy ? 'pending' : 'done';
  }

  function chosen() {
    const rows = [];
    if (!shown) return rows;
    const incomplete = $('batch-incomplete').checked;
    for (let i = 0; i < shown.states.length; ++i) {
      const state = TarvikApi.STATES[shown.states[i]];
      if (state === 'converted' || (incomplete && state === 'incomplete')) rows.push(rowAt(i));
    }
    return rows;
  }

  function showCounts() {
    const counts = $('batch-counts');
    if (!shown) {
      counts.textContent = '';
    } else {
      const of = state => shown.counts[STATE_CODE[state]];
      let text = t('counts', of('converted'), of('incomplete'), of('failed'));
      if (shown.duplicates > 0) text += t('duplicates', shown.duplicates);
      if (shown.otherLines > 0) text += t('otherLines', shown.otherLines);
      counts.textContent = text;
    }
    const some = shown !== null &&
      (shown.counts[STATE_CODE.converted] > 0 || ($('batch-incomplete').checked && shown.counts[STATE_CODE.incomplete] > 0));
    for (const id of ['batch-copy', 'batch-copy-requests', 'batch-list', 'batch-aria2']) $(id).disabled = !some;
  }

  // `text` cut in its middle: "thunder://QUFod…WmFa".
  function shortened(text) {
    const scheme = text.indexOf('://');
    const head = (scheme >= 0 && scheme < 16 ? scheme + 3 : 0) + 5;
    return text.length <= head + 12 ? null : text.slice(0, head) + '…' + text.slice(-4);
  }

  function rowElement(position) {
    const index = order[position];
    const row = rowAt(index);
    const tr = element('tr', row.state);
    tr.setAttribute('role', 'row');
    tr.setAttribute('aria-rowindex', String(position + 2));
    const cell = (className, ...content) => {
      const td = element('td', className, ...content);
      td.setAttribute('role', 'cell');
      tr.append(td);
      return td;
    };
    const found = element('span', 'found');
    const short = shortened(row.input);
    if (short === null) {
      found.append(...visible(row.input));
    } else {
      const abbreviation = element('span', 'short', short);
      abbreviation.setAttribute('aria-hidden', 'true');
      found.append(abbreviation, element('span', 'full', ...visible(row.input)));
      found.tabIndex = 0;
      found.title = row.input;
    }
    cell('input', element('span', 'line', t('line', row.line)), found);
    cell('address', ...visible(row.address));
    const why = { converted: [], incomplete: [t('cutShort')], failed: [t('noAddress')] }[row.state];
    cell('status', element('strong', '', t(row.state)), ...why.map(text => element('span', 'why', text)),
      ...row.warnings.map(warning => element('span', noteClass(warning), warningText(warning))));
    const actions = cell('actions');
    if (row.state !== 'failed') {
      for (const [key, label, kind] of [['copy', 'copyRowAddress', 'address'], ['copyRequest', 'copyRowRequest', 'request']]) {
        const made = button(key, 'row-copy');
        made.dataset.index = String(index);
        made.dataset.kind = kind;
        made.setAttribute('aria-label', t(label, row.line));
        actions.append(made);
      }
      const open = element('a', 'open', t('open'));
      const openable = OPENABLE.test(row.request);
      if (openable) {
        open.href = row.request;
        open.target = '_blank';
        open.rel = 'noopener noreferrer';
        open.setAttribute('aria-label', t('openRow', row.line));
      } else {
        open.setAttribute('role', 'link');
        open.setAttribute('aria-disabled', 'true');
      }
      actions.append(open);
      if (!openable) actions.append(element('span', 'reason', t('cannotOpen')));
    }
    return tr;
  }

  // Draws the rows in and near the view, and pads the table for the rest.
  // Rows still in range stay in the document as they are, so that focus in
  // one stays when the view scrolls to show it.
  function draw() {
    drawPending = false;
    const count = order.length;
    const estimate = measured.count > 0 ? measured.sum / measured.count : 48;
    const height = position => heights[position] || estimate;
    const top = view.scrollTop - body.offsetTop;
    let position = 0;
    let above = 0;
    while (position < count && above + height(position) <= top - OVERSCAN) above += height(position++);
    const first = position;
    let end = above;
    while (position < count && end < top + view.clientHeight + OVERSCAN) end += height(position++);
    const last = position;
    const keptFrom = Math.max(first, drawnFrom);
    const keptTo = Math.min(last, drawnFrom + drawn.length);
    drawn.forEach((row, i) => {
      if (drawnFrom + i < keptFrom || drawnFrom + i >= keptTo) row.remove();
    });
    const kept = keptFrom < keptTo ? drawn.slice(keptFrom - drawnFrom, keptTo - drawnFrom) : [];
    const made = (from, to) => {
      const rows = [];
      for (let p = from; p < to; ++p) rows.push(rowElement(p));
      return rows;
    };
    const before = made(first, kept.length > 0 ? keptFrom : last);
    const after = kept.length > 0 ? made(keptTo, last) : [];
    body.prepend(...before);
    body.append(...after);
    drawn = [...before, ...kept, ...after];
    drawnFrom = first;
    body.style.paddingTop = above + 'px';
    drawn.forEach((row, i) => {
      if (heights[first + i]) return;
      heights[first + i] = row.getBoundingClientRect().height;
      measured.sum += heights[first + i];
      ++measured.count;
    });
    let below = 0;
    const rest = measured.count > 0 ? measured.sum / measured.count : estimate;
    for (let p = last; p < count; ++p) below += heights[p] || rest;
    body.style.paddingBottom = below + 'px';
  }

  // Draws the rows anew: they changed (a new result, the filter, the language).
  function redraw() {
    drawn = [];
    body.replaceChildren();
    draw();
  }

  function drawSoon() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  }

  function applyLanguage() {
    document.documentElement.lang = language === 0 ? 'zh-CN' : 'en';
    for (const labelled of document.querySelectorAll('[data-t]')) labelled.textContent = t(labelled.dataset.t);
    for (const copier of document.querySelectorAll('#fields button.copy')) {
      copier.setAttribute('aria-label', t(copier.dataset.t) + ' ' + t(copier.dataset.for));
    }
    const switcher = $('language');
    switcher.textContent = t('languageSwitch');
    switcher.lang = language === 0 ? 'en' : 'zh-CN';
    showChange();
    showHeld();
    showCounts();
    redraw();
  }

  for (const field of api.FIELDS) {
    const box = $(field);
    // Composition's own input events convert too; its end is one more change.
    box.addEventListener('input', () => {
      if (!inserting && pasted && pasted.field === field) pasted = null;
      convert(field);
    });
    box.addEventListener('compositionend', () => convert(field));
    // A field holds one line: Enter adds no line break.
    box.addEventListener('keydown', event => {
      if (event.key === 'Enter' && !event.isComposing) event.preventDefault();
    });
    box.addEventListener('paste', event => pasteInto(field, event));
  }
  $('fields').addEventListener('click', event => {
    const pressed = event.target.closest('button');
    if (!pressed) return;
    if (pressed.classList.contains('send') && pasted) {
      fillBatch(pasted.text);
      batchInput.focus();
      announce(t('sentToBatch'));
    } else if (pressed.dataset.kind === 'request') {
      copy(pressed, lastChange ? lastChange.request : '', t('copiedRequest'));
    } else if (pressed.dataset.for) {
      const field = pressed.dataset.for;
      copy(pressed, $(field).value, field === 'plain' ? t('copiedAddress') : t('copiedLink', t(field)));
    }
  });
  charset.addEventListener('change', () => {
    if (source) convert(source);
    if (batchSize() > 0) batchChanged(true);
  });
  batchInput.addEventListener('paste', event => {
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (text.length < HELD_SIZE) return;
    event.preventDefault();
    hold(text);
    announceCounts = true;
    batchChanged(true);
  });
  $('batch-held-edit').addEventListener('click', () => {
    const text = batchText();
    releaseHeld();
    batchInput.value = text;
    batchInput.focus();
    batchChanged(true);
  });
  $('batch-held-clear').addEventListener('click', () => {
    releaseHeld();
    batchInput.focus();
    announce(t('heldRemoved'));
    batchChanged(true);
  });
  batchInput.addEventListener('input', event => {
    if (event.inputType === 'insertFromPaste' || event.inputType === 'insertFromDrop') announceCounts = true;
    batchChanged(false);
  });
  body.addEventListener('click', event => {
    const pressed = event.target.closest('button.row-copy');
    if (!pressed) return;
    const row = rowAt(Number(pressed.dataset.index));
    if (pressed.dataset.kind === 'request') {
      copy(pressed, row.request, t('copiedRequest'));
    } else {
      copy(pressed, row.address, t('copiedAddress'));
    }
  });
  view.addEventListener('scroll', drawSoon, { passive: true });
  new ResizeObserver(() => {
    if (view.clientWidth === viewWidth) return;
    viewWidth = view.clientWidth;
    heights.fill(0);
    measured = { sum: 0, count: 0 };
    drawSoon();
  }).observe(view);
  $('batch-filter').addEventListener('change', () => {
    arrange();
    view.scrollTop = 0;
    redraw();
  });
  $('batch-incomplete').addEventListener('change', showCounts);
  $('batch-copy').addEventListener('click', event => {
    const rows = chosen();
    copy(event.currentTarget, rows.map(row => row.address + '\n').join(''), t('copiedAddresses', rows.length));
  });
  $('batch-copy-requests').addEventListener('click', event => {
    const rows = chosen();
    copy(event.currentTarget, rows.map(row => row.request + '\n').join(''), t('copiedRequests', rows.length));
  });
  $('batch-list').addEventListener('click', () => download('tarvik-links.txt', chosen().map(row => row.request + '\n')));
  $('batch-aria2').addEventListener('click', () => download('tarvik-aria2.txt', chosen().map(row => row.aria2)));
  $('language').addEventListener('click', () => {
    language = 1 - language;
    applyLanguage();
  });

  startWorker();
  applyLanguage();
  document.documentElement.dataset.ready = 'true';
})();
