// The WebAssembly module's functions, called through web/api.js under Node
// (which needs full ICU for TextDecoder('gb18030')): conversions of the five
// fields, charsets both ways, mangled inputs, the batch and its downloads.
// TARVIK_MODULE: the built tarvik.js; TARVIK_API: web/api.js.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');
const modulePath = process.env.TARVIK_MODULE || path.join(root, 'build', 'web', 'web', 'tarvik.js');
const { TarvikApi } = require(process.env.TARVIK_API || path.join(root, 'web', 'api.js'));
const tarvikModule = require(modulePath)();
const api = TarvikApi(tarvikModule);

const b64 = bytes => Buffer.from(bytes).toString('base64');
const ascii = text => Buffer.from(text, 'latin1');
const concat = (...parts) => Buffer.concat(parts.map(p => (typeof p === 'string' ? ascii(p) : Buffer.from(p))));
// The four links of an address given as bytes, built here from RFC 4648 Base64.
function linksOf(bytes) {
  return {
    thunder: 'thunder://' + b64(concat('AA', bytes, 'ZZ')),
    flashget: 'flashget://' + b64(concat('[FLASHGET]', bytes, '[FLASHGET]')),
    qqdl: 'qqdl://' + b64(bytes),
    rayfile: 'fs2you://' + b64(Buffer.from(bytes).subarray(7)),
  };
}

const GBK_NAME = '测试.zip';
const GBK_BYTES = [0xb2, 0xe2, 0xca, 0xd4, ...ascii('.zip')];
const UTF8_BYTES = [...Buffer.from(GBK_NAME, 'utf8')];
const address = name => 'http://a.b/' + name;
const addressBytes = bytes => concat('http://a.b/', bytes);

test('worked examples, from each field', () => {
  const links = {
    thunder: 'thunder://QUFodHRwOi8vYS5iL2NaWg==',
    flashget: 'flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=',
    qqdl: 'qqdl://aHR0cDovL2EuYi9j',
    rayfile: 'fs2you://YS5iL2M=',
  };
  const fields = { plain: 'http://a.b/c', ...links };
  for (const source of api.FIELDS) {
    const result = api.change(source, fields[source], 'auto');
    for (const field of api.FIELDS) {
      assert.equal(result.texts[field], field === source ? null : fields[field], `${source} -> ${field}`);
      assert.deepEqual(result.notes[field], [], `${source}: notes of ${field}`);
    }
    assert.equal(result.form, source);
    assert.equal(result.request, 'http://a.b/c');
  }
});

test('a GBK and a UTF-8 name, encoded under each charset', () => {
  const cases = [
    // charset, bytes the links carry
    ['auto', UTF8_BYTES],
    ['utf-8', UTF8_BYTES],
    ['gbk', GBK_BYTES],
  ];
  for (const [charset, bytes] of cases) {
    const result = api.change('plain', address(GBK_NAME), charset);
    const expected = linksOf(addressBytes(bytes));
    for (const field of Object.keys(expected)) assert.equal(result.texts[field], expected[field], `${charset} ${field}`);
    assert.equal(result.charsetRead, charset === 'gbk' ? 'gbk' : 'utf-8', charset);
  }
});

test('a GBK and a UTF-8 name, decoded under each charset', () => {
  const cases = [
    // bytes in the link, charset, address shown, read as, warned
    // GB2312's level 1 shares the codes of 测试 with other charsets' common
    // blocks: read as GBK, with a word that it may be another.
    [GBK_BYTES, 'auto', address(GBK_NAME), 'gbk', true],
    [GBK_BYTES, 'gbk', address(GBK_NAME), 'gbk', false],
    [GBK_BYTES, 'utf-8', null, 'utf-8', true],
    [UTF8_BYTES, 'auto', address(GBK_NAME), 'utf-8', false],
    [UTF8_BYTES, 'utf-8', address(GBK_NAME), 'utf-8', false],
    // The UTF-8 bytes of 测试 are also valid GBK: read as GBK when told so.
    [UTF8_BYTES, 'gbk', address('娴嬭瘯.zip'), 'gbk', false],
  ];
  for (const [bytes, charset, shown, readAs, warned] of cases) {
    const links = linksOf(addressBytes(bytes));
    const result = api.change('thunder', links.thunder, charset);
    const label = `${Buffer.from(bytes).toString('hex')} under ${charset}`;
    if (shown !== null) assert.equal(result.texts.plain, shown, label);
    assert.equal(result.textIsValid, shown !== null, label);
    assert.equal(result.charsetRead, readAs, label);
    assert.equal(result.notes.thunder.length > 0, warned, label + ': ' + result.notes.thunder);
    // The other links carry the very bytes the source did, whatever the reading.
    assert.equal(result.texts.qqdl, links.qqdl, label);
    assert.equal(result.request, 'http://a.b/' + [...Buffer.from(bytes)].map(b => (b < 0x80 ? String.fromCharCode(b) : '%' + b.toString(16).toUpperCase())).join(''), label);
  }
});

test('GBK that is also valid UTF-8 reads as GBK in auto', () => {
  // 影片 in GBK (D3B0 C6AC) is valid UTF-8 too (ӰƬ).
  const result = api.change('qqdl', 'qqdl://' + b64(addressBytes([0xd3, 0xb0, 0xc6, 0xac, ...ascii('.rmvb')])), 'auto');
  assert.equal(result.texts.plain, address('影片.rmvb'));
  assert.equal(result.charsetRead, 'gbk');
});

test('GB18030 four-byte sequences decode', () => {
  // U+20000 is 95 32 82 36 in GB18030; GBK has no form of it.
  const result = api.change('qqdl', 'qqdl://' + b64(addressBytes([0x95, 0x32, 0x82, 0x36])), 'gbk');
  assert.equal(result.texts.plain, address('\u{20000}'));
  const back = api.change('plain', address('\u{20000}'), 'gbk');
  assert.ok(back.notes.plain.length > 0, 'a name with no GBK form is flagged');
});

test('GBK encoder is the inverse of the runtime decoder over every two-byte sequence', () => {
  const decoder = new TextDecoder('gb18030');
  const expected = new Map();
  for (let lead = 0x81; lead <= 0xfe; ++lead) {
    for (let trail = 0x40; trail <= 0xfe; ++trail) {
      if (trail === 0x7f) continue;
      const text = decoder.decode(Uint8Array.of(lead, trail));
      if (text.length === 1 && text !== '\uFFFD' && !expected.has(text)) expected.set(text, [lead, trail]);
    }
  }
  assert.ok(expected.size > 21000, `${expected.size} characters`);
  const characters = [...expected.keys()].filter(c => c !== '€');
  const result = api.change('plain', 'http://x/' + characters.join(''), 'gbk');
  assert.deepEqual(result.notes.plain, []);
  const carried = Buffer.from(result.texts.qqdl.slice('qqdl://'.length), 'base64');
  assert.deepEqual(carried, concat('http://x/', characters.flatMap(c => expected.get(c))));
  // The euro sign is the single byte 0x80 where the decoder reads that byte
  // so (browsers do, as GBK writes it), else its two-byte form.
  const euro = decoder.decode(Uint8Array.of(0x80)) === '€' ? [0x80] : [0xa2, 0xe3];
  assert.equal(api.change('plain', 'http://x/€', 'gbk').texts.qqdl, 'qqdl://' + b64(concat('http://x/', euro)));
});

test('mangled links read with a warning', () => {
  // http://a.b/????~, whose Base64 text has "+", "/" and "=".
  const link = 'thunder://QUFodHRwOi8vYS5iLz8/Pz9+Wlo=';
  const urlSafe = 'thunder://' + link.slice(10).replace(/\+/g, '-').replace(/\//g, '_');
  const cases = [
    // input, warned
    [link, false],
    ['  ' + link + '  ', false],
    ['"' + link + '"', false],
    ['“' + link + '”', false],
    ['(' + link + ')', false],
    [link + '。', false],
    [link + '/', false],
    ['\uFEFF' + link, false],
    [link.replace('thunder', 'THUNDER'), false],
    [link.replace('+', ' '), true],
    [link.replace('+', '%2B').replace('=', '%3D'), true],
    [urlSafe, true],
    [link.replace(/=+$/, ''), true],
    [encodeURIComponent(link), true],
  ];
  for (const [input, warned] of cases) {
    const result = api.change('plain', input, 'auto');
    assert.equal(result.texts.qqdl, 'qqdl://aHR0cDovL2EuYi8/Pz8/fg==', JSON.stringify(input));
    assert.equal(result.form, 'thunder', JSON.stringify(input));
    assert.equal(result.notes.plain.length > 0, warned, JSON.stringify(input) + ': ' + result.notes.plain);
  }
});

test('a link nested in links unwraps', () => {
  const inner = linksOf(ascii('http://a.b/c'));
  const outer = 'qqdl://' + b64(ascii(inner.thunder));
  assert.equal(api.change('flashget', outer, 'auto').texts.plain, 'http://a.b/c');
});

test('RayFile cannot carry an address that is not http://', () => {
  for (const [plain, warned] of [['http://a.b/c', false], ['https://a.b/c', true], ['ftp://a.b/c', true]]) {
    const result = api.change('plain', plain, 'auto');
    assert.deepEqual(result.notes.rayfile, warned ? [{
      en: 'a RayFile link cannot carry this address: it always restores http://',
      zh: 'RayFile 链接无法携带此地址：它总是还原为 http://',
      severity: 'warning',
    }] : [], plain);
    for (const field of ['thunder', 'flashget', 'qqdl']) assert.deepEqual(result.notes[field], [], plain);
  }
});

test('a charset that the host settled is a note; one still unsure is a warning', () => {
  // 你好 in GBK is also Big5, EUC-JP and EUC-KR.
  const name = [0xc4, 0xe3, 0xba, 0xc3, ...ascii('.txt')];
  const cases = [
    // host, severity
    ['a.b', 'warning'],
    ['dl.example.cn', 'note'],
  ];
  for (const [host, severity] of cases) {
    const link = 'qqdl://' + b64(concat(`http://${host}/`, name));
    const change = api.change('qqdl', link, 'auto');
    assert.equal(change.texts.plain, `http://${host}/你好.txt`, host);
    assert.deepEqual(change.notes.qqdl.map(note => note.severity), [severity], host);
    assert.deepEqual(api.batch(link, 'auto').rows[0].warnings.map(warning => warning.severity), [severity], host);
  }
  const noted = api.change('qqdl', 'qqdl://' + b64(concat('http://dl.example.cn/', name)), 'auto').notes.qqdl[0];
  assert.equal(noted.en, "name read as GBK, the charset of its host's country; it may be Big5, EUC-JP, EUC-KR");
  assert.equal(noted.zh, '名称按 GBK 读出（主机所在地区常用的字符集），也可能是 Big5, EUC-JP, EUC-KR');
});

test('the source field is never written', () => {
  for (const source of api.FIELDS) {
    assert.equal(api.change(source, 'x', 'auto').texts[source], null);
  }
});

test('batch: one row per distinct address, failures, counts and downloads', () => {
  const gbk = linksOf(addressBytes(GBK_BYTES));
  const text = [
    'thunder://QUFodHRwOi8vYS5iL2NaWg==',
    '<a href="qqdl://aHR0cDovL2EuYi9j">qqdl://aHR0cDovL2EuYi9j</a>',
    gbk.flashget,
    'http://x.y/z',
    'QUFodHRwOi8vYS5iL2NaWg==',
    '下载地址：',
    'Some words of a post, with no link.',
    gbk.thunder,
  ].join('\r\n');
  const result = api.batch(text, 'auto');
  assert.deepEqual(result.rows.map(r => [r.line, r.failed, r.address]), [
    [1, false, 'http://a.b/c'],
    [3, false, address(GBK_NAME)],
    [4, false, 'http://x.y/z'],
    [5, true, ''],
  ]);
  assert.deepEqual(result.rows[3].warnings, [{ en: 'not a link or address', zh: '不是链接，也不像地址', severity: 'warning' }]);
  assert.equal(result.converted, 3);
  assert.equal(result.failed, 1);
  assert.equal(result.duplicates, 3);
  assert.equal(result.otherLines, 2);
  assert.equal(result.list, 'http://a.b/c\nhttp://a.b/%B2%E2%CA%D4.zip\nhttp://x.y/z\n');
  assert.equal(result.aria2, 'http://a.b/c\n  out=c\nhttp://a.b/%B2%E2%CA%D4.zip\n  out=测试.zip\nhttp://x.y/z\n  out=z\n');
  // Each row carries its own part of both downloads, so that a page can
  // leave rows out of them; a failed row has none.
  assert.equal(result.rows.map(r => r.request + '\n').slice(0, 3).join(''), result.list);
  assert.equal(result.rows.map(r => r.aria2).join(''), result.aria2);
  assert.deepEqual([result.rows[3].request, result.rows[3].aria2], ['', '']);
});

test('batch table: the rows\' bounds and states, and counts of each state', () => {
  const text = ['qqdl://aHR0cDovL2EuYi9j', 'thunder://!!!!!!!!', 'qqdl://aHR0cDovL3gueS96'].join('\n');
  const packed = api.batchTable(text, 'auto');
  assert.deepEqual([...packed.states].map(code => api.STATES[code]), ['converted', 'failed', 'converted']);
  assert.deepEqual(packed.counts, api.STATES.map(state => ({ converted: 2, failed: 1 })[state] || 0));
  const rows = [...packed.states].map((_, i) => api.parseRow(new TextDecoder().decode(packed.table.subarray(packed.starts[i], packed.starts[i + 1]))));
  assert.deepEqual(rows, api.batch(text, 'auto').rows);
  assert.equal(packed.starts[3], packed.table.length);
});

test('find: the links in a text pasted into one field', () => {
  const [one, two] = [linksOf(ascii('http://a.b/1')).qqdl, linksOf(ascii('http://a.b/2')).thunder];
  const cases = [
    // text, links found, the first
    ['', 0, ''],
    ['http://a.b/c', 0, ''],
    [one, 1, one],
    ['正片：' + one + ' 提取码 abcd', 1, one],
    [one + ' ' + two, 2, one],
    ['下载：\r\n' + one + '\r\n备用：' + two + '\r\n', 2, one],
  ];
  for (const [text, count, first] of cases) assert.deepEqual(api.find(text), { count, first }, text);
});

test('batch: a link wrapped across two lines is one input', () => {
  const link = linksOf(ascii('http://a.b/a-long-name.zip')).thunder;
  const result = api.batch('see ' + link.slice(0, 31) + '\n' + link.slice(31) + ' here', 'auto');
  assert.deepEqual(result.rows.map(r => r.address), ['http://a.b/a-long-name.zip']);
  assert.equal(result.failed, 0);
});

test('batch: three states, counted; incomplete rows carry their request but stay out of the downloads', () => {
  const text = [
    'thunder://QUFodHRwOi8vYS5iL2NaWg==',
    '下载：thunder://QUFodHRwOi8vYS5iL2Q',
    '第99集 thunder://!!!!',
    'qqdl://aHR0cDovL2EuYi9j qqdl://aHR0cDovL2EuYi9k',
  ].join('\n');
  const result = api.batch(text, 'auto');
  assert.deepEqual(result.rows.map(r => [r.line, r.state, r.failed, r.address]), [
    [1, 'converted', false, 'http://a.b/c'],
    [2, 'incomplete', false, 'http://a.b'],
    [3, 'failed', true, ''],
    [4, 'converted', false, 'http://a.b/d'],
  ]);
  assert.ok(result.rows[1].warnings.map(w => w.en).includes('markers AA ... ZZ missing'));
  assert.deepEqual([result.converted, result.incomplete, result.failed, result.duplicates], [2, 1, 1, 1]);
  assert.equal(result.list, 'http://a.b/c\nhttp://a.b/d\n');
  assert.deepEqual(result.rows.map(r => [r.request, r.aria2]), [
    ['http://a.b/c', 'http://a.b/c\n  out=c\n'],
    ['http://a.b', 'http://a.b\n'],
    ['', ''],
    ['http://a.b/d', 'http://a.b/d\n  out=d\n'],
  ]);
});

test('batch: links as posts break them are found whole, as tarvik-cli --extract finds them', () => {
  const thunder = 'QUFodHRwOi8vZGwuZXhhbXBsZS5jbi9tb3ZpZXMvZmlsbS4yMDI0LnppcFpa';
  const address = 'http://dl.example.cn/movies/film.2024.zip';
  const texts = [
    'thunder://QUFodHRwOi8vZGwuZXhh\nbXBsZS5jbi9hLnppcFpa\n',
    'see thunder://' + thunder.slice(0, 13) + '<wbr>' + thunder.slice(13) + ' thanks',
    'see thunder://' + thunder.slice(0, 13) + '<br>' + thunder.slice(13) + ' thanks',
    'x thunder\uFF1A//' + thunder + ' y',
    '{"u":"thunder\\u003a//' + thunder + '"}',
    'download: thunder://\n    ' + thunder + '\n',
  ];
  for (const text of texts) {
    const result = api.batch(text, 'auto');
    assert.equal(result.rows.length, 1, text);
    assert.equal(result.rows[0].state, 'converted', text);
    assert.ok(result.rows[0].address.startsWith('http://dl.example.cn/'), text);
  }
  assert.equal(api.batch(texts[1], 'auto').rows[0].address, address);
  const negative = api.batch('get it: qqdl://aHR0cDovL2EuYi9jZC56aXA\nThanks for sharing\n', 'auto');
  assert.deepEqual(negative.rows.map(r => r.address), ['http://a.b/cd.zip']);
});

test('batch: 10,000 links', () => {
  const lines = [];
  for (let i = 0; i < 10000; ++i) lines.push(linksOf(ascii(`http://a.b/${i}.zip`)).thunder);
  const result = api.batch(lines.join('\n'), 'auto');
  assert.equal(result.converted, 10000);
  assert.equal(result.rows[9999].address, 'http://a.b/9999.zip');
});

test('names in Big5, Shift_JIS, EUC-JP and EUC-KR, both ways under their charset and read under auto', () => {
  const cases = [
    // charset, name, its bytes, shown under auto, warned under auto
    ['big5', '電影.mp4', [0xb9, 0x71, 0xbc, 0x76, ...ascii('.mp4')], '電影.mp4', false],
    ['shift_jis', '千と千尋.mkv', [0x90, 0xe7, 0x82, 0xc6, 0x90, 0xe7, 0x90, 0x71, ...ascii('.mkv')], '千と千尋.mkv', false],
    // JIS X 0208's kanji share their codes with GB2312's hanzi; the kana say Japanese.
    ['euc-jp', '千と千尋.mkv', [0xc0, 0xe9, 0xa4, 0xc8, 0xc0, 0xe9, 0xbf, 0xd2, ...ascii('.mkv')], '千と千尋.mkv', true],
    // KS X 1001's Hangul shares its codes with GB2312's level 1: read as GBK, with a word.
    ['euc-kr', '기생충.mp4', [0xb1, 0xe2, 0xbb, 0xfd, 0xc3, 0xe6, ...ascii('.mp4')], '扁积面.mp4', true],
  ];
  for (const [charset, name, bytes, shownUnderAuto, warned] of cases) {
    const links = linksOf(addressBytes(bytes));
    const read = api.change('qqdl', links.qqdl, charset);
    assert.equal(read.texts.plain, address(name), charset);
    assert.equal(read.charsetRead, charset, charset);
    assert.deepEqual(read.notes.qqdl, [], charset);
    const written = api.change('plain', address(name), charset);
    assert.equal(written.texts.qqdl, links.qqdl, charset);
    const auto = api.change('qqdl', links.qqdl, 'auto');
    assert.equal(auto.texts.plain, address(shownUnderAuto), `${charset} under auto`);
    assert.equal(auto.notes.qqdl.length > 0, warned, `${charset} under auto: ${auto.notes.qqdl}`);
  }
  // Simplified Chinese has no Big5 form: said so, and the links carry UTF-8.
  const none = api.change('plain', address('电影.mp4'), 'big5');
  assert.ok(none.notes.plain.length > 0, 'a name with no Big5 form is flagged');
});

test('each legacy encoder is the inverse of the runtime decoder over its two-byte sequences', () => {
  for (const charset of ['big5', 'shift_jis', 'euc-jp', 'euc-kr']) {
    const decoder = new TextDecoder(charset);
    // Every character that a one- or two-byte sequence decodes to (Shift_JIS
    // has its half-width katakana in single bytes), but the invisible ones,
    // which an address warns of.
    const decoded = new Set();
    const take = text => {
      if (text.length === 1 && text !== '\uFFFD' && text.charCodeAt(0) >= 0xa0 && !/\p{Cf}/u.test(text))
        decoded.add(text);
    };
    for (let byte = 0x80; byte <= 0xff; ++byte) take(decoder.decode(Uint8Array.of(byte)));
    for (let lead = 0x81; lead <= 0xfe; ++lead) {
      for (let trail = 0x40; trail <= 0xfe; ++trail) {
        if (trail !== 0x7f) take(decoder.decode(Uint8Array.of(lead, trail)));
      }
    }
    assert.ok(decoded.size > 7000, `${charset}: ${decoded.size} characters`);
    const characters = [...decoded];
    const result = api.change('plain', 'http://x/' + characters.join(''), charset);
    assert.deepEqual(result.notes.plain, [], charset);
    const carried = Buffer.from(result.texts.qqdl.slice('qqdl://'.length), 'base64');
    // What the encoder wrote decodes back to the very characters.
    assert.equal(decoder.decode(carried.subarray('http://x/'.length)), characters.join(''), charset);
  }
});

test('change: what a downloader is handed, and the name to save it under', () => {
  const long = 'n'.repeat(300) + '.zip';
  const cases = [
    // [field, address bytes, cut the link short, request, file name, downloadable, name notes]
    ['thunder', addressBytes(GBK_BYTES), false, 'http://a.b/%B2%E2%CA%D4.zip', GBK_NAME, true, 0],
    ['qqdl', addressBytes(UTF8_BYTES), false, 'http://a.b/%E6%B5%8B%E8%AF%95.zip', GBK_NAME, true, 0],
    ['flashget', ascii('ftp://a.b/CON'), false, 'ftp://a.b/CON', '_CON', true, 0],
    ['qqdl', ascii('http://a.b/' + long), false, 'http://a.b/' + long, null, true, 1],
    ['thunder', ascii('http://a.b/c.zip'), true, null, null, false, 0],
    ['thunder', ascii('javascript:alert(1)'), false, 'javascript:alert(1)', null, false, 0],
    ['qqdl', ascii('data:text/html,x'), false, 'data:text/html,x', null, false, 0],
    ['flashget', ascii('file:///etc/passwd'), false, 'file:///etc/passwd', null, false, 0],
    ['thunder', ascii('chrome://settings'), false, 'chrome://settings', null, false, 0],
  ];
  for (const [field, bytes, cut, request, name, downloadable, nameNotes] of cases) {
    const link = cut ? linksOf(bytes)[field].slice(0, -6) : linksOf(bytes)[field];
    const result = api.change(field, link, 'auto');
    if (request !== null) assert.equal(result.request, request, link);
    if (name !== null) assert.equal(result.fileName, name, link);
    assert.equal(result.downloadable, downloadable, link);
    assert.equal(result.nameNotes.length, nameNotes, link);
  }
  const cut = api.change('qqdl', linksOf(ascii('http://a.b/' + long)).qqdl, 'auto');
  assert.equal(Buffer.byteLength(cut.fileName), 249);
  assert.deepEqual(cut.nameNotes, [{ en: 'file name cut in the middle to 249 bytes', zh: '文件名过长，已从中间截短到 249 字节', severity: 'warning' }]);
});

test('after a huge conversion, an everyday one gives its memory back', () => {
  const huge = 'http://example.com/' + 'f'.repeat(3 << 20) + '.zip';
  const gbkHuge = linksOf(concat('http://example.com/', Buffer.alloc(3 << 20, 0xb2), '.zip')).thunder;
  const everyday = 'http://a.b/c.zip';
  const kept = 1 << 20;
  // Each call of a kind, huge, then everyday.
  const calls = [
    ['change from the plain field', text => api.change('plain', text, 'auto')],
    ['change from a link field', text => api.change('thunder', text, 'auto')],
    ['batch', text => api.batch(text, 'auto')],
    ['find', text => api.find(text)],
  ];
  for (const [what, call] of calls) {
    for (const input of [huge, linksOf(ascii(huge)).thunder, gbkHuge]) {
      call(everyday);
      const before = tarvikModule._tarvik_heap_in_use();
      call(input);
      call(everyday);
      assert.ok(tarvikModule._tarvik_heap_in_use() < before + kept, `${what}, ${input.slice(0, 12)}: ${tarvikModule._tarvik_heap_in_use() - before} bytes more`);
    }
  }
});
