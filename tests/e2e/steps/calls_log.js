// calls_log.js: the answering machine's calls log, whole and filtered by a typed text.
'use strict';

const disk = require('../lib/disk');
const { follow } = require('../lib/browser');
const { shown } = require('../lib/code_page');

async function shown_rows(page) {
  return page.evaluate(() => {
    const table = [...document.querySelectorAll('table')].pop();
    return [...table.rows].map((row) => ({
      text: row.cells[0].textContent.replace(/^\u00a0|\u00a0$/g, ''),
      shaded: row.cells[0].hasAttribute('bgcolor'),
    }));
  });
}

function alternating(rows) {
  return rows.every((row, i) => row.shaded === (i % 2 === 1));
}

async function calls_log(t) {
  const { page, report, pages, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const filter = 'Anruf von';

  await report.step(`8. calls log, filtered by "${filter}"`, async () => {
    await page.goto(`${base}${amweb}`);
    await follow(page, () => page.click(`a[href="${amweb}?callslog"]`));
    // The log's code page 437 letters are shown as the characters they stand for.
    const lines = disk.lines_of(config.amw_calls_log).map(shown);
    report.equal('calls log: heading is the file name', await page.textContent('h2'), 'calls.log');
    const all = await shown_rows(page);
    report.equal('calls log: every line in file order', all.map((row) => row.text), lines);
    report.ok('calls log: rows alternate unshaded, shaded', alternating(all));
    await pages.look('calls-log');

    await page.fill('input[name=listonly]', filter);
    const response = await follow(page, () => page.click('input[type=submit][value=Set]'));
    report.ok('calls log filter: sent by the form', response.url().includes('callslog=&listonly=Anruf+von'), response.url());
    const matching = await shown_rows(page);
    const wanted = lines.filter((line) => line.includes(filter));
    report.ok('calls log filter: the sample has lines with and without the text',
      wanted.length > 0 && wanted.length < lines.length, `${wanted.length} of ${lines.length}`);
    report.ok('calls log filter: every row contains the text', matching.every((row) => row.text.includes(filter)));
    report.equal('calls log filter: exactly the lines that contain it', matching.map((row) => row.text), wanted);
    report.ok('calls log filter: rows alternate from the first match', alternating(matching));
    report.equal('calls log filter: the field shows the text again',
      await page.inputValue('input[name=listonly]'), filter);
    await pages.look('calls-log-filtered');
  });
}

module.exports = { calls_log };
