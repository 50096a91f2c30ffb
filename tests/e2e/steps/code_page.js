// code_page.js: umlauts typed with the keyboard into the three forms that compare or store
// text, checked against the bytes of code page 437 on disk.
'use strict';

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow, change_request } = require('../lib/browser');
const { shown, stored } = require('../lib/code_page');
const { check_refusal_in_view } = require('../lib/page_checks');

// Types into a field as a person does: click, select what is there, type over it.
async function type_into(page, selector, text) {
  await page.click(selector);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await page.keyboard.type(text);
}

async function target_filter(t) {
  const { page, report, pages, data, base, config } = t;
  const sort_rules = path.join(data, 'sortrule.sem.127.0.0.1');
  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  await page.selectOption('select[name=target]', { label: 'Büro' });
  const change = await change_request(await follow(page, () => page.click('input[type=submit][value=Set]')));
  report.ok('target "Büro": the form sends UTF-8', change && /&target=B%C3%BCro(&|$)/.test(change.url),
    change && change.url);
  report.equal('target "Büro": stored in code page 437', fs.readFileSync(sort_rules, 'latin1').split('\r\n')[3],
    'list_target=B\x81ro');
  const state = await page.evaluate(() => ({
    choice: document.querySelector('select[name=target]').options[0].text,
    targets: [...new Set([...document.querySelectorAll('tr')].filter((row) => row.cells.length === 8)
      .slice(1).map((row) => row.cells[4].textContent))],
  }));
  report.equal('target "Büro": the choice and every row show the name', state, { choice: 'Büro', targets: ['Büro'] });
  await pages.look('code-page-target');
  await page.selectOption('select[name=target]', { label: 'All targets' });
  await follow(page, () => page.click('input[type=submit][value=Set]'));
}

async function calls_log_filter(t) {
  const { page, report, pages, base, config } = t;
  const typed = 'ausgeführt';
  await page.goto(`${base}${config.cgi_exe_name_amweb}?callslog`);
  await type_into(page, 'input[name=listonly]', typed);
  const response = await follow(page, () => page.click('input[type=submit][value=Set]'));
  report.equal('calls log "ausgeführt": answered, not refused by the server', response.status(), 200);
  report.ok('calls log "ausgeführt": the form sends UTF-8', response.url().includes('listonly=ausgef%C3%BChrt'),
    response.url());
  // Newest first; the filter ignores case, the umlauts' too.
  const wanted = disk.lines_of(config.amw_calls_log).filter((line) => line.includes(stored(typed))).map(shown)
    .reverse().slice(0, 200);
  const rows = await page.evaluate(() => [...[...document.querySelectorAll('table')].pop().rows]
    .map((row) => row.cells[0].textContent.replace(/^\u00a0|\u00a0$/g, '')));
  report.ok('calls log "ausgeführt": the sample has such lines', wanted.length > 0);
  report.equal('calls log "ausgeführt": exactly its lines, umlauts shown', rows, wanted);
  report.equal('calls log "ausgeführt": the field shows the text again',
    await page.inputValue('input[name=listonly]'), typed);
  await pages.look('code-page-calls-log');
}

async function option_value(t) {
  const { page, report, pages, data, base, config } = t;
  const cfg = path.join(data, 'ansamat.cfg');
  const read = () => fs.readFileSync(cfg, 'latin1');
  const field = 'input[type=text][name="greeting_text"]';
  const submit = async () => {
    const row = page.locator('tr', { has: page.locator(field) });
    return follow(page, () => row.locator('input[type=submit]').click());
  };
  const typed = 'Grüße aus Köln, Straße 5';
  await page.goto(`${base}${config.cgi_exe_name_config}`);
  await type_into(page, field, typed);
  const before = read();
  let response = await submit();
  report.equal('option "Grüße": answered', response.status(), 200);
  report.ok('option "Grüße": stored in code page 437',
    read().includes(`\r\ngreeting_text=Gr\x81\xe1e aus K\x94ln, Stra\xe1e 5\r\n`), read());
  report.equal('option "Grüße": only its line changed', read().replace(/\r\ngreeting_text=[^\r]*/, ''),
    before.replace(/\r\ngreeting_text=[^\r]*/, ''));
  report.equal('option "Grüße": the page shows it as typed', await page.inputValue(field), typed);
  await pages.look('code-page-option');

  const kept = read();
  await type_into(page, field, '„Preis“ – 5 €');
  response = await submit();
  report.equal('option with "€": refused at its row, naming the field and the characters', await page.evaluate(() => {
    const field = document.querySelector('input[type=text][name="greeting_text"]');
    const notice = field.closest('tr').nextElementSibling.querySelector('td.notice');
    return notice && notice.textContent.trim();
  }), 'Refused: the value of greeting_text holds „ “ – €, which the answering machine cannot store. Nothing was changed.');
  await check_refusal_in_view(page, report, 'option with "€"', field, '„ “ – €');
  report.equal('option with "€": the field keeps what was typed', await page.inputValue(field), '„Preis“ – 5 €');
  report.equal('option with "€": the page has the menu bar', await page.locator('nav a').count(), 6);
  report.equal('option with "€": ansamat.cfg unchanged', read(), kept);
  await pages.look('code-page-refused');
}

// What a page without accept-charset would have sent: windows-1252 bytes reach the program,
// which refuses them, instead of lighttpd answering 400.
async function other_charset(t) {
  const { page, report, base, config } = t;
  const response = await page.goto(`${base}${config.cgi_exe_name_amweb}?callslog=&listonly=M%FCller`);
  report.equal('windows-1252 filter: answered by the program', response.status(), 200);
  report.ok('windows-1252 filter: refused naming the field', (await page.textContent('main')).includes(
    'Refused: the value of listonly is not UTF-8 text. Nothing was changed.'));
}

async function code_page(t) {
  await t.report.step('10b. umlauts typed into the target filter, the calls log filter and an option', async () => {
    await target_filter(t);
    await calls_log_filter(t);
    await option_value(t);
    await other_charset(t);
  });
}

module.exports = { code_page };
