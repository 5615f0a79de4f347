// Writes the options of the charset switch that the page and the extension's
// options page offer, as the module lists them, to the file `OUT`:
// node charset_options.js MODULE.js API.js OUT
'use strict';

const fs = require('node:fs');

const [moduleFile, apiFile, out] = process.argv.slice(2);
const { TarvikApi } = require(apiFile);
const { charsets } = TarvikApi(require(moduleFile)());
// Auto has no charset's name: the pages label it in their own languages
// (page.js, extension/texts.js), in Chinese until their script runs.
const options = charsets.map(([value, name]) =>
  name === '' ? `<option value="${value}" data-t="auto">自动</option>` : `<option value="${value}">${name}</option>`);
fs.writeFileSync(out, options.join('\n'));
