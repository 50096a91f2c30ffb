// navigation.js: the calls list in Chromium through the web server. Times each load
// (Navigation Timing, from the start of the navigation to the end of the load event) at 100
// rows per page and at all rows, interleaved, and reads the transfer size of the all-rows
// page compressed and uncompressed.
//
//   node bench/navigation.js --url URL --rules FILE --rounds N   (after npm ci in tests/e2e)
//
// FILE is the client's sort rules file; it is written before each load to choose the rows
// and removed at the end. Prints one line: the median, lowest and highest ratio of load
// times (100 rows / all rows), the ratio of bytes (compressed / uncompressed), the median
// load times in milliseconds (100 rows, all rows) and the two sizes of the all-rows page.
'use strict';

const fs = require('fs');
const { parseArgs } = require('util');
const { launch } = require('../tests/e2e/lib/browser');

const FILTER = ['list_voice_record=1', 'list_voice_call=1', 'list_data_call=1', 'list_target=All'];

function choose_rows(rules, rows) {
  const lines = [...FILTER, 'list_newest_first=0', `list_rows=${rows}`, 'list_search=', 'list_page=1'];
  fs.writeFileSync(rules, lines.map((line) => `${line}\r\n`).join(''));
}

// Each load starts from an empty page, so that tearing down the page before (66,000
// elements at all rows) is not counted against the next one.
async function load(page, url) {
  await page.goto('about:blank');
  await page.waitForTimeout(300);
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  return page.evaluate(() => {
    const entry = performance.getEntriesByType('navigation')[0];
    return { ms: entry.loadEventEnd - entry.startTime, encoded: entry.encodedBodySize,
      decoded: entry.decodedBodySize, rows: document.querySelectorAll('tr').length };
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function main() {
  const { values } = parseArgs({ options: {
    url: { type: 'string' }, rules: { type: 'string' }, rounds: { type: 'string' },
  } });
  const rounds = Number(values.rounds || 5);
  const browser = await launch();
  try {
    const cdp = await browser.context.newCDPSession(browser.page);
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    const paged = [], all = [], ratios = [];
    let whole = null;
    const measure = async (rows) => {
      choose_rows(values.rules, rows);
      return load(browser.page, values.url);
    };
    await measure(0);  // warms the server and the browser alike
    for (let round = 0; round < rounds; ++round) {
      let p, a;
      if (round % 2 === 0) { p = await measure(100); a = await measure(0); }
      else { a = await measure(0); p = await measure(100); }
      if (p.rows >= a.rows) throw new Error(`the page of 100 shows ${p.rows} rows, all rows ${a.rows}`);
      paged.push(p.ms); all.push(a.ms); ratios.push(p.ms / a.ms); whole = a;
      console.error(`navigation: round ${round + 1}: 100 rows ${p.ms.toFixed(1)} ms, all rows ${a.ms.toFixed(1)} ms`);
    }
    const line = [median(ratios), Math.min(...ratios), Math.max(...ratios),
      whole.encoded / whole.decoded, median(paged), median(all), whole.encoded, whole.decoded];
    console.log(line.map((value) => (Number.isInteger(value) ? value : value.toFixed(4))).join(' '));
  } finally {
    fs.rmSync(values.rules, { force: true });
    await browser.close();
  }
}

main().catch((error) => { console.error(`navigation: ${error.stack || error}`); process.exitCode = 1; });
