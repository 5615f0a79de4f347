// A thin, typed wrapper over the module's C functions (web/bindings.cpp):
// texts in as UTF-8 with their length, results out as plain objects. It
// converts nothing itself. Used by the page and, under Node, by the tests.
(function (root) {
  'use strict';

  const FIELDS = ['plain', 'thunder', 'flashget', 'qqdl', 'rayfile'];
  // The languages of the module's messages, in its order.
  const LANGUAGES = ['en', 'zh'];
  // A batch row's state, by its code in the packed table.
  const STATES = ['converted', 'failed', 'incomplete'];
  // What a message weighs, by its digit (reading::Severity): a note tells of
  // a guess that the address supports, and is shown as milder than a warning.
  const SEVERITIES = ['note', 'warning'];
  const CELL_END = 0x1f;
  const ROW_END = 0x1e;

  // Messages given as one list per language (in LANGUAGES' order) and a
  // severity digit each, as one list of messages, each { en, zh, severity }.
  function messages(byLanguage, severities) {
    return byLanguage[0].map((_, i) => {
      const message = {};
      LANGUAGES.forEach((language, l) => { message[language] = byLanguage[l][i]; });
      message.severity = SEVERITIES[Number(severities[i])];
      return message;
    });
  }

  // One packed row of the batch (its text, with or without its end): the line
  // it starts on, its state, the input as found, the readable address, the
  // warnings (each { en, zh, severity }, as change gives them), the exact
  // request and its entry of aria2's input file.
  function parseRow(text) {
    const cells = text.split('\x1F');
    const state = STATES[Number(cells[1])];
    const severities = 4 + LANGUAGES.length;
    const after = severities + 1;
    return {
      line: Number(cells[0]),
      state,
      failed: state === 'failed',
      input: cells[2],
      address: cells[3],
      warnings: messages(LANGUAGES.map((_, l) => cells[4 + l] === '' ? [] : cells[4 + l].split('\x1D')), cells[severities]),
      request: cells[after],
      aria2: cells[after + 1],
    };
  }

  function TarvikApi(module) {
    const encoder = new TextEncoder();
    // Bytes that are not UTF-8 show as U+FFFD.
    const decoder = new TextDecoder('utf-8');

    // The NUL-terminated UTF-8 text at `pointer`.
    function string(pointer) {
      const heap = module.HEAPU8;
      return decoder.decode(heap.subarray(pointer, heap.indexOf(0, pointer)));
    }

    // Calls `fn(pointer, size)` with `text` in the module's memory.
    function withText(text, fn) {
      const bytes = encoder.encode(text);
      const pointer = module._malloc(bytes.length + 1);
      try {
        module.HEAPU8.set(bytes, pointer);
        return fn(pointer, bytes.length);
      } finally {
        module._free(pointer);
      }
    }

    function lines(pointer) {
      const text = string(pointer);
      return text === '' ? [] : text.split('\n');
    }

    // The switch's charsets, [value, name] by the module's code.
    const charsets = lines(module._tarvik_charsets()).map(line => line.split('\t'));

    function charsetCode(charset) {
      const code = charsets.findIndex(([value]) => value === charset);
      if (code < 0) throw new RangeError('unknown charset: ' + charset);
      return code;
    }

    // The five fields after an edit of field `source` (a name of FIELDS):
    // texts (the source's is null: it keeps what it holds), the warnings of
    // each field (each { en, zh, severity }), the exact request, the name to save it
    // under and the warnings about that name, whether a downloader may be
    // handed the request, the form and charset the text was read as, and
    // whether it read whole (else the address may be cut short).
    function change(source, text, charset) {
      const index = FIELDS.indexOf(source);
      if (index < 0) throw new RangeError('unknown field: ' + source);
      withText(text, (pointer, size) => module._tarvik_change(index, pointer, size, charsetCode(charset)));
      const texts = {};
      const notes = {};
      FIELDS.forEach((field, i) => {
        texts[field] = i === index ? null : string(module._tarvik_change_text(i));
        notes[field] = messages(LANGUAGES.map((_, l) => lines(module._tarvik_change_notes(i, l))),
          string(module._tarvik_change_severities(i)));
      });
      return {
        texts,
        notes,
        request: string(module._tarvik_change_request()),
        fileName: string(module._tarvik_change_file_name()),
        nameNotes: messages(LANGUAGES.map((_, l) => lines(module._tarvik_change_name_notes(l))),
          string(module._tarvik_change_name_severities())),
        downloadable: module._tarvik_change_downloadable() === 1,
        form: FIELDS[module._tarvik_change_form()],
        charsetRead: string(module._tarvik_change_charset()),
        textIsValid: module._tarvik_change_text_is_valid() === 1,
        ascii: module._tarvik_change_is_ascii() === 1,
        complete: module._tarvik_change_is_complete() === 1,
      };
    }

    // The batch of every link in `text` as the module packed it, for pages
    // that draw only some of its rows: `table` holds the rows' UTF-8 bytes,
    // row i from starts[i] to starts[i + 1] (read it with parseRow), and
    // states[i] is its index in STATES; `counts` has one number per state.
    function batchTable(text, charset) {
      withText(text, (pointer, size) => module._tarvik_batch(pointer, size, charsetCode(charset)));
      const at = module._tarvik_batch_table();
      const table = module.HEAPU8.slice(at, at + module._tarvik_batch_table_size());
      let rows = 0;
      for (let end = table.indexOf(ROW_END); end >= 0; end = table.indexOf(ROW_END, end + 1)) ++rows;
      const starts = new Uint32Array(rows + 1);
      const states = new Uint8Array(rows);
      const counts = STATES.map(() => 0);
      for (let i = 0, start = 0; i < rows; ++i) {
        starts[i] = start;
        // The state is the first character of the second cell.
        states[i] = table[table.indexOf(CELL_END, start) + 1] - 0x30;
        ++counts[states[i]];
        start = table.indexOf(ROW_END, start) + 1;
      }
      starts[rows] = table.length;
      return {
        table,
        starts,
        states,
        counts,
        duplicates: module._tarvik_batch_duplicates(),
        otherLines: module._tarvik_batch_other_lines(),
      };
    }

    // Every link in `text`: one row per distinct address (its warnings as
    // change gives them), the counts, and the two downloads (exact requests
    // one a line; aria2's input file).
    function batch(text, charset) {
      const { table, starts } = batchTable(text, charset);
      const rows = [];
      for (let i = 0; i + 1 < starts.length; ++i) rows.push(parseRow(decoder.decode(table.subarray(starts[i], starts[i + 1]))));
      return {
        rows,
        converted: module._tarvik_batch_converted(),
        incomplete: module._tarvik_batch_incomplete(),
        failed: module._tarvik_batch_failed(),
        duplicates: module._tarvik_batch_duplicates(),
        otherLines: module._tarvik_batch_other_lines(),
        list: string(module._tarvik_batch_list()),
        aria2: string(module._tarvik_batch_aria2()),
      };
    }

    // The links in a text pasted into one field: how many, and the first as
    // it stands in the text.
    function find(text) {
      withText(text, (pointer, size) => module._tarvik_find(pointer, size));
      return { count: module._tarvik_find_count(), first: string(module._tarvik_find_first()) };
    }

    return { FIELDS, STATES, charsets, change, batch, batchTable, find, parseRow };
  }

  TarvikApi.STATES = STATES;
  TarvikApi.parseRow = parseRow;
  if (typeof module === 'object' && module.exports) {
    module.exports = { TarvikApi };
  } else {
    root.TarvikApi = TarvikApi;
  }
})(this);
