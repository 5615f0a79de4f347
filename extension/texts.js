// The extension's own texts, key -> [Chinese, English], for the worker, the
// content script, the popup and the options page. The warnings come from the
// module in both languages; these are the extension's labels and messages.
// Chinese where the browser's language is Chinese, else English.
(function (root) {
  'use strict';

  const TEXTS = {
    menuCopyAddress: ['复制普通地址', 'Copy the readable address'],
    menuCopyRequest: ['复制精确请求', 'Copy the exact request'],
    menuDownload: ['下载', 'Download'],
    menuOpen: ['在 Tarvik 中打开', 'Open in Tarvik'],
    clickDownload: ['点击下载为：{0}', 'Click to download as: {0}'],
    clickDownloadNoName: ['点击下载（文件名由服务器决定）', 'Click to download (the server names the file)'],
    clickCopy: ['点击复制地址', 'Click to copy the address'],
    clickAsk: ['点击选择操作', 'Click to choose what to do'],
    refusedDamaged: ['链接已损坏，无法完整读出：不会下载', 'The link is damaged and cannot be read whole: it is not downloaded'],
    refusedScheme: ['不是 http、https 或 ftp 地址：不会打开或下载', 'Not an http, https or ftp address: it is never opened or downloaded'],
    skipped: ['此处文字过长（{0} 个字符），未检查其中的链接', 'This text is too long ({0} characters): its links were not read'],
    started: ['已开始下载：{0}', 'Download started: {0}'],
    startedAll: ['已开始下载 {0} 个文件', '{0} downloads started'],
    sentAria2: ['已交给 aria2：{0}', 'Sent to aria2: {0}'],
    copied: ['已复制', 'Copied'],
    copyFailed: ['无法复制', 'Could not copy'],
    failed: ['失败：{0}', 'Failed: {0}'],
    aria2Refused: ['aria2 拒绝了请求：{0}', 'aria2 refused the call: {0}'],
    aria2Unreachable: ['无法连接 aria2（{0}）：{1}', 'Cannot reach aria2 at {0}: {1}'],
    noLinks: ['此页面上没有找到链接', 'No links found on this page'],
    noPage: ['无法读取此标签页（浏览器自己的页面不能读取）', 'This tab cannot be read (the browser\'s own pages cannot)'],
    found: ['找到 {0} 个地址，可下载 {1} 个', '{0} addresses found, {1} can be downloaded'],
    downloadAll: ['全部下载', 'Download all'],
    copyAll: ['复制全部地址', 'Copy all addresses'],
    saveList: ['保存地址列表 (.txt)', 'Save the list (.txt)'],
    saveAria2: ['保存 aria2 输入文件', 'Save the aria2 input file'],
    openTarvik: ['打开 Tarvik 转换页', 'Open the Tarvik page'],
    options: ['设置', 'Options'],
    optionsTitle: ['Tarvik 设置', 'Tarvik options'],
    charset: ['默认字符集', 'Default charset'],
    auto: ['自动', 'Auto'],
    click: ['点击链接时', 'A click on a link'],
    clickModeDownload: ['下载', 'downloads it'],
    clickModeCopy: ['复制地址', 'copies its address'],
    clickModeAsk: ['询问', 'asks'],
    aria2: ['发送到 aria2', 'Send to aria2'],
    aria2On: ['用 aria2 下载（JSON-RPC）', 'Download with aria2 (JSON-RPC)'],
    aria2Url: ['aria2 JSON-RPC 地址', 'aria2 JSON-RPC address'],
    aria2Secret: ['密钥 (rpc-secret)', 'Secret token (rpc-secret)'],
    aria2Check: ['测试连接', 'Test the connection'],
    aria2Ok: ['已连接 aria2 {0}', 'Connected to aria2 {0}'],
    aria2BadUrl: ['aria2 地址必须是 http 或 https 地址', 'The aria2 address must be an http or https address'],
    save: ['保存', 'Save'],
    saved: ['已保存', 'Saved'],
    privacy: ['本扩展只发出你要求的下载，以及发往你设置的 aria2 地址的请求。', 'This extension makes no request but the downloads you ask for and the calls to the aria2 address you set.'],
    colAddress: ['普通地址', 'Address'],
    colStatus: ['状态', 'Status'],
    ok: ['可下载', 'Can be downloaded'],
  };

  // The browser's preferred language, as the Tarvik page takes it.
  const chinese = /^zh\b/i.test(
    (typeof navigator === 'object' && navigator.language) ||
    (typeof chrome === 'object' && chrome.i18n && chrome.i18n.getUILanguage()) || '');
  const language = chinese ? 0 : 1;

  // The text of `key`, its {0}, {1} replaced by `args`.
  function tarvikText(key, ...args) {
    return TEXTS[key][language].replace(/\{(\d)\}/g, (_, i) => String(args[i]));
  }
  // A warning from the module, { en, zh }, in the user's language.
  function tarvikWarning(warning) {
    return chinese ? warning.zh : warning.en;
  }
  // Every element's [data-t] text, and the document's language.
  function tarvikApplyTexts(document) {
    document.documentElement.lang = chinese ? 'zh-CN' : 'en';
    for (const element of document.querySelectorAll('[data-t]')) element.textContent = tarvikText(element.dataset.t);
  }

  root.tarvikText = tarvikText;
  root.tarvikWarning = tarvikWarning;
  root.tarvikApplyTexts = tarvikApplyTexts;
})(this);
