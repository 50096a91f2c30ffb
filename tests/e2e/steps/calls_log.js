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
    // The newest 200 lines first, the whole log a page further on.
    const newest = lines.slice().reverse();
    report.equal('calls log: the newest 200 lines first', all.map((row) => row.text), newest.slice(0, 200));
    report.ok('calls log: rows alternate unshaded, shaded', alternating(all));
    await pages.look('calls-log');
    if (lines.length > 200) {
      await follow(page, () => page.click('p.pages a:text-is("All")'));
      report.equal('calls log: all lines on one page, in file order',
        (await shown_rows(page)).map((row) => row.text), lines);
      await page.goBack({ waitUntil: 'load' });
    }
    await page.selectOption('select[name=order]', 'oldest');
    await follow(page, () => page.click('input[type=submit][value=Set]'));
    report.equal('calls log: oldest first when chosen', (await shown_rows(page)).map((row) => row.text),
      lines.slice(0, 200));

    // Any case finds the same lines, umlauts included.
    const wanted = newest.filter((line) => line.toLowerCase().includes(filter.toLowerCase())).slice(0, 200);
    for (const typed of [filter, filter.toUpperCase()]) {
      await page.selectOption('select[name=order]', 'newest');
      await page.fill('input[name=listonly]', typed);
      const response = await follow(page, () => page.click('input[type=submit][value=Set]'));
      report.ok(`calls log filter "${typed}": sent by the form`,
        response.url().includes(`callslog=&listonly=${encodeURIComponent(typed).replace(/%20/g, '+')}`), response.url());
      const matching = await shown_rows(page);
      report.ok('calls log filter: the sample has lines with and without the text',
        wanted.length > 0 && wanted.length < lines.length, `${wanted.length} of ${lines.length}`);
      report.equal(`calls log filter "${typed}": exactly the lines that contain it in any case`,
        matching.map((row) => row.text), wanted);
      report.ok('calls log filter: rows alternate from the first match', alternating(matching));
      report.equal('calls log filter: the field shows the text again',
        await page.inputValue('input[name=listonly]'), typed);
    }
    await pages.look('calls-log-filtered');
    await follow(page, () => page.click('a.clear'));
    report.equal('calls log: Clear empties the filter', await page.inputValue('input[name=listonly]'), '');
    report.equal('calls log: Clear shows the log', (await shown_rows(page)).map((row) => row.text),
      newest.slice(0, 200));
  });
}

module.exports = { calls_log };
