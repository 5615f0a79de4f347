// The page: moves the fields' texts through the module (TarvikApi) and shows
// what comes back. Every conversion is the module's.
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
    copied: ['已复制', 'Copied'],
    copyFailed: ['无法复制：请选中后按 Ctrl+C', 'Could not copy: select it and press Ctrl+C'],
    open: ['打开', 'Open'],
    openTitle: ['以精确请求打开：', 'Open as the exact request: '],
    batch: ['批量转换', 'Many links'],
    batchLabel: ['粘贴多个链接，或整个网页、帖子的文字：', 'Paste many links, or the text of a whole page or post:'],
    copyAll: ['复制全部地址', 'Copy all addresses'],
    downloadList: ['下载地址列表 (.txt)', 'Download list (.txt)'],
    downloadAria2: ['下载 aria2 输入文件', 'Download aria2 input file'],
    results: ['转换结果', 'Results'],
    colInput: ['输入', 'Input'],
    colAddress: ['普通地址', 'Plain address'],
    colStatus: ['状态', 'Status'],
    ok: ['已转换', 'Converted'],
    failedRow: ['失败', 'Failed'],
    line: ['第 {0} 行', 'line {0}'],
    counts: ['已转换 {0} 个，失败 {1} 个', '{0} converted, {1} failed'],
    duplicates: ['，重复 {0} 个已略去', ', {0} duplicates left out'],
    otherLines: ['，{0} 行无链接的文字', ', {0} lines of text without a link'],
    readAs: ['按{0}读取', 'read as a {0}'],
    takenAsAddress: ['不是链接：当作普通地址', 'not a link: taken as a plain address'],
    nameAs: ['名称按 {0} 读取', 'name read as {0}'],
    bytesAs: ['链接中名称为 {0} 字节', 'links carry the name as {0} bytes'],
    notText: ['部分字节不是文本，显示为 �', 'some bytes are not text and show as �'],
    replacement: ['地址中有 �：它代表原来不是文本的字节，这些字节已经丢失', 'the address holds �: it stands for bytes that were not text, and they are lost'],
    noModule: ['此浏览器无法运行本页的转换程序（需要 WebAssembly）', 'This browser cannot run the converter of this page (it needs WebAssembly)'],
    openUnsafe: ['不是 http、https 或 ftp 地址，不能打开', 'not an http, https or ftp address: cannot be opened'],
    footer: ['下载的地址列表是精确请求（每行一个，可交给 wget、curl）；aria2 输入文件另带可读的文件名。',
      'The downloaded list holds the exact requests, one a line (for wget or curl); the aria2 input file adds readable file names.'],
    languageSwitch: ['English', '中文'],
  };
  const FORM_NAMES = {
    plain: ['普通地址', 'plain address'],
    thunder: ['迅雷链接', 'Thunder link'],
    flashget: ['快车链接', 'FlashGet link'],
    qqdl: ['旋风链接', 'QQ Whirlwind link'],
    rayfile: ['RayFile 链接', 'RayFile link'],
  };
  const CHARSET_NAMES = { gbk: 'GBK', 'utf-8': 'UTF-8' };
  const OPENABLE = /^(https?|ftp):\/\//i;

  let language = /^zh\b/i.test(navigator.language || '') ? 0 : 1;
  const t = (key, ...args) => TEXTS[key][language].replace(/\{(\d)\}/g, (_, i) => args[i]);
  const $ = id => document.getElementById(id);
  // The module gives each warning in both languages.
  const warningText = warning => warning[language === 0 ? 'zh' : 'en'];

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

  // The five fields, in dialog order, from one template.
  for (const field of api.FIELDS) {
    const block = $('field-template').content.firstElementChild.cloneNode(true);
    const label = block.querySelector('label');
    label.htmlFor = field;
    label.dataset.t = field;
    const input = block.querySelector('input');
    input.id = field;
    input.setAttribute('aria-describedby', field + '-note');
    block.querySelector('.note').id = field + '-note';
    block.querySelector('button').dataset.for = field;
    if (field === 'plain') {
      const open = document.createElement('a');
      open.id = 'plain-open';
      open.className = 'open';
      open.target = '_blank';
      open.rel = 'noopener noreferrer';
      open.dataset.t = 'open';
      open.setAttribute('aria-disabled', 'true');
      block.querySelector('.entry').append(open);
    }
    $('fields').append(block);
  }
  const charset = $('charset');
  let source = null;
  let lastChange = null;
  let lastBatch = null;

  function showNotes(element, notes) {
    element.replaceChildren(...notes.map(([kind, text]) => {
      const span = document.createElement('span');
      span.className = kind;
      span.textContent = text;
      return span;
    }));
  }

  function showChange() {
    const change = lastChange;
    api.FIELDS.forEach(field => {
      const notes = change.notes[field].map(text => ['warn', warningText(text)]);
      if (field === source) {
        if (change.form !== field && change.form !== 'plain') notes.unshift(['info', t('readAs', FORM_NAMES[change.form][language])]);
        if (change.form === 'plain' && field !== 'plain') notes.unshift(['info', t('takenAsAddress')]);
      }
      if (field === 'plain' && !change.ascii && change.charsetRead !== 'raw') {
        const name = CHARSET_NAMES[change.charsetRead];
        notes.push(['info', source === 'plain' ? t('bytesAs', name) : t('nameAs', name)]);
      }
      if (field === 'plain' && !change.textIsValid) notes.push(['warn', t('notText')]);
      if (field === 'plain' && source === 'plain' && $('plain').value.includes('\uFFFD')) notes.push(['warn', t('replacement')]);
      showNotes($(field + '-note'), notes);
    });
    const open = $('plain-open');
    if (OPENABLE.test(change.request)) {
      open.href = change.request;
      open.title = t('openTitle') + change.request;
      open.setAttribute('aria-disabled', 'false');
    } else {
      open.removeAttribute('href');
      open.title = change.request === '' ? '' : t('openUnsafe');
      open.setAttribute('aria-disabled', 'true');
    }
  }

  function convert(field) {
    source = field;
    lastChange = api.change(field, $(field).value, charset.value);
    api.FIELDS.forEach(other => {
      if (other !== field) $(other).value = lastChange.texts[other];
    });
    showChange();
  }

  function showBatch() {
    const batch = lastBatch;
    const body = $('batch-results').tBodies[0];
    const rows = document.createDocumentFragment();
    for (const row of batch.rows) {
      const tr = document.createElement('tr');
      tr.setAttribute('role', 'row');
      if (row.failed) tr.className = 'failed';
      const cell = () => {
        const td = tr.insertCell();
        td.setAttribute('role', 'cell');
        return td;
      };
      const input = cell();
      const line = document.createElement('span');
      line.className = 'line';
      line.textContent = t('line', row.line);
      input.append(line, row.input);
      cell().textContent = row.address;
      const status = cell();
      status.append(t(row.failed ? 'failedRow' : 'ok'));
      for (const warning of row.warnings) {
        const span = document.createElement('span');
        span.className = 'warn';
        span.textContent = warningText(warning);
        status.append(span);
      }
      rows.append(tr);
    }
    body.replaceChildren(rows);
    let counts = t('counts', batch.converted, batch.failed);
    if (batch.duplicates > 0) counts += t('duplicates', batch.duplicates);
    if (batch.otherLines > 0) counts += t('otherLines', batch.otherLines);
    $('batch-counts').textContent = $('batch-input').value === '' ? '' : counts;
    for (const id of ['batch-copy', 'batch-list', 'batch-aria2']) $(id).disabled = batch.converted === 0;
  }

  function convertBatch() {
    lastBatch = api.batch($('batch-input').value, charset.value);
    showBatch();
  }

  async function copy(button, text) {
    let done = false;
    try {
      await navigator.clipboard.writeText(text);
      done = true;
    } catch (e) {
      done = false;
    }
    button.textContent = t(done ? 'copied' : 'copyFailed');
    setTimeout(() => { button.textContent = t(button.dataset.t); }, 1500);
  }

  function download(name, text) {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  function applyLanguage() {
    document.documentElement.lang = language === 0 ? 'zh-CN' : 'en';
    for (const element of document.querySelectorAll('[data-t]')) element.textContent = t(element.dataset.t);
    for (const button of document.querySelectorAll('button.copy')) {
      button.setAttribute('aria-label', t('copy') + ' ' + t(button.dataset.for));
    }
    const switcher = $('language');
    switcher.textContent = t('languageSwitch');
    switcher.lang = language === 0 ? 'en' : 'zh-CN';
    if (lastChange) showChange();
    if (lastBatch) showBatch();
  }

  for (const field of api.FIELDS) {
    const element = $(field);
    // Composition's own input events convert too; its end is one more change.
    element.addEventListener('input', () => convert(field));
    element.addEventListener('compositionend', () => convert(field));
  }
  charset.addEventListener('change', () => {
    if (source) convert(source);
    if ($('batch-input').value !== '') convertBatch();
  });
  $('batch-input').addEventListener('input', convertBatch);
  for (const button of document.querySelectorAll('button.copy')) {
    button.addEventListener('click', () => copy(button, $(button.dataset.for).value));
  }
  $('batch-copy').addEventListener('click', event => {
    const addresses = lastBatch.rows.filter(row => !row.failed).map(row => row.address + '\n');
    copy(event.currentTarget, addresses.join(''));
  });
  $('batch-list').addEventListener('click', () => download('tarvik-links.txt', lastBatch.list));
  $('batch-aria2').addEventListener('click', () => download('tarvik-aria2.txt', lastBatch.aria2));
  $('language').addEventListener('click', () => {
    language = 1 - language;
    applyLanguage();
  });

  applyLanguage();
  document.documentElement.dataset.ready = 'true';
})();
