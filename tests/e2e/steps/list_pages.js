// list_pages.js: the calls list newest first in pages of 50, its last page, the caller
// search and the summary, on a directory with more calls than a page holds.
'use strict';

const { check_target_sizes } = require('../lib/page_checks');

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow } = require('../lib/browser');
const { rows, new_messages, summary_text } = require('../lib/calls_page');
const { LIST_CHOICE_DEFAULTS } = require('./calls_list');

const EXTRA_CALLS = 120;

// Voice calls without a recording, numbered after the sample's, so that the list has three
// pages of 50; their callers differ in case from the search below.
function add_paging_calls(dir) {
  const highest = Math.max(...disk.calls(dir).map((call) => Number(call.number)));
  const names = [];
  for (let i = 1; i <= EXTRA_CALLS; ++i) {
    const number = String(highest + i).padStart(4, '0');
    const name = `CALL${number}.IDX`;
    const lines = [`Paging Caller ${number}`, '24.12.2026', '08:00:00', '0', 'Privat',
      `CALL${number}.WAV`, '1', '0'];
    fs.writeFileSync(path.join(dir, name), lines.map((line) => `${line}\r\n`).join(''), 'latin1');
    names.push(name);
  }
  return names;
}

async function choose(page, { order, rows_per_page, search }) {
  await page.selectOption('select[name=order]', order);
  await page.selectOption('select[name=rows]', rows_per_page);
  await page.fill('input[name=search]', search);
  return follow(page, () => page.click('input[type=submit][value=Set]'));
}

// The range line and which of the four page words are links, above the rows (which: 0) or
// below them (1).
async function page_links(page, which = 0) {
  return page.evaluate((n) => {
    const block = [...document.querySelectorAll('p')].filter((p) => /^\s*(Calls|No calls)/.test(p.textContent))[n];
    if (!block) return null;
    return {
      range: block.textContent.match(/Calls \S+ of [\d,]+|No calls/)[0],
      links: [...block.querySelectorAll('a')].map((a) => a.textContent),
    };
  }, which);
}

// The page numbers that are links: two on either side of the current page, the first and the last.
function number_links(current, count) {
  const shown = [];
  for (let n = 1; n <= count; n++) {
    if ((n === 1 || n === count || Math.abs(n - current) <= 2) && n !== current) shown.push(String(n));
  }
  return shown;
}

// The summary caption and whether the browser shows it above the first row.
async function summary(page) {
  return page.evaluate(() => {
    const caption = document.querySelector('caption');
    if (!caption) return null;
    const table = caption.closest('table');
    return {
      text: caption.textContent,
      above_rows: caption.getBoundingClientRect().bottom <= table.rows[0].getBoundingClientRect().top,
    };
  });
}

async function list_pages(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const sort_rules = path.join(data, 'sortrule.sem.127.0.0.1');

  await report.step('3b. newest first in pages of 50, the last page, a search', async () => {
    const extra = add_paging_calls(data);
    try {
      const listed = disk.calls(data).filter((call) => call.kind !== 'other');
      const numbers = listed.map((call) => call.number).reverse();  // newest first
      const total = listed.length;
      const last_first = Math.floor((total - 1) / 50) * 50;
      await page.goto(`${base}${amweb}`);
      const response = await choose(page, { order: 'newest', rows_per_page: '50', search: '' });
      report.equal('pages: the list came compressed through the web server',
        response.headers()['content-encoding'], 'gzip');
      report.equal('pages: newest first, 50 rows', (await rows(page)).map((row) => row.number),
        numbers.slice(0, 50));
      const first_links = { range: `Calls 1\u201350 of ${total.toLocaleString('en-US')}`,
        links: number_links(1, Math.ceil(total / 50)).concat(['Next', 'Last']) };
      report.equal('pages: range and links on the first page', await page_links(page), first_links);
      report.equal('pages: the same links below the last row', await page_links(page, 1), first_links);
      report.ok('pages: the lower links stand below the last row', await page.evaluate(() => {
        const rows = document.querySelectorAll('table.calls tr');
        const lower = [...document.querySelectorAll('p.pages')].pop();
        return lower.getBoundingClientRect().top >= rows[rows.length - 1].getBoundingClientRect().bottom;
      }));
      const phone = page.viewportSize().width < 600;
      await check_target_sizes(page, report, `pages: the page links are targets (${phone ? 'phone' : 'desktop'})`,
        'p.pages a', phone ? {} : { width: 24, height: 24 });
      report.ok('pages: First and Previous on the first page are text, not links', await page.evaluate(() =>
        [...document.querySelector('p.pages').querySelectorAll('.off')].map((e) => e.textContent).join() === 'First,Previous'));
      report.equal('pages: the summary stands above the rows', await summary(page), {
        text: summary_text(new_messages(listed)),
        above_rows: true,
      });
      await pages.look('calls-list-pages');

      const pages_count = Math.ceil(total / 50);
      await follow(page, () => page.click('p a:text-is("Last")'));
      report.equal('pages: the last page is in the address', new URL(page.url()).search,
        `?page=${pages_count}`);
      report.equal('pages: the last page holds the oldest calls', (await rows(page)).map((row) => row.number),
        numbers.slice(last_first));
      report.equal('pages: range and links on the last page', await page_links(page),
        { range: `Calls ${last_first + 1}\u2013${total} of ${total}`,
          links: ['First', 'Previous', ...number_links(pages_count, pages_count)] });
      await follow(page, () => page.click('p a:text-is("2")'));
      report.equal('pages: a page number leads to its page', new URL(page.url()).search, '?page=2');
      await follow(page, () => page.click('p a:text-is("Last")'));

      // Back after a change on page 3: the move comes back to page 3, so do Back and reload.
      const on_last = (await rows(page)).map((row) => row.number);
      const moved = on_last[0];
      await follow(page, () => page.click(`a[href^="${amweb}?move_call=${moved}&page=${pages_count}"]`));
      report.equal('pages: after a move on the last page, back on it',
        new URL(page.url()).search, `?moved=${moved}&page=${pages_count}`);
      report.equal('pages: the page shows the rest of its calls',
        (await rows(page)).map((row) => row.number), on_last.slice(1));
      await page.goBack({ waitUntil: 'load' });
      report.equal('pages: Back shows the page the change was made on', new URL(page.url()).search,
        `?page=${pages_count}`);
      report.equal('pages: Back shows its rows', (await rows(page)).map((row) => row.number),
        on_last.slice(1));
      await page.reload({ waitUntil: 'load' });
      report.equal('pages: reload shows the same page', (await rows(page)).map((row) => row.number),
        on_last.slice(1));
      await page.goForward({ waitUntil: 'load' });
      await follow(page, () => page.click('#notice a:text-is("Undo")'));
      report.equal('pages: the undo comes back to the page too', new URL(page.url()).search,
        `?restored=${moved}&page=${pages_count}`);
      report.equal('pages: the call is back on its page', (await rows(page)).map((row) => row.number), on_last);
      const old_link = await page.goto(`${base}${amweb}?listpage=${pages_count}`);
      report.equal('pages: the older listpage link is sent on to page=',
        new URL(old_link.url()).search, `?page=${pages_count}`);

      await choose(page, { order: 'newest', rows_per_page: '50', search: 'paging caller 01' });
      const found = listed.filter((call) => call.caller.toLowerCase().includes('paging caller 01'))
        .map((call) => call.number).reverse();
      report.ok('pages: the search finds some of the added calls', found.length > 0, 'none');
      report.equal('pages: search without regard to case, newest first, from the first page',
        (await rows(page)).map((row) => row.number), found.slice(0, 50));
      report.equal('pages: the search field keeps the text',
        await page.inputValue('input[name=search]'), 'paging caller 01');
      await pages.look('calls-list-search');

      await choose(page, { order: 'oldest', rows_per_page: 'all', search: '' });
      report.equal('pages: back to all rows, oldest first', fs.readFileSync(sort_rules, 'latin1')
        .split('\r\n').slice(4).join('\r\n'), LIST_CHOICE_DEFAULTS);
    } finally {
      for (const name of extra) fs.rmSync(path.join(data, name), { force: true });
    }
  });
}

module.exports = { list_pages };
