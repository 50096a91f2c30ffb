// calls_list.js: the calls list with every kind of row, and its filter form.
'use strict';

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow, change_request } = require('../lib/browser');
const { rows, expected_rows } = require('../lib/calls_page');

// The lines of the sort rules file after the filter's four: oldest first, all rows, no
// search, the first page, calls without a message shown.
const LIST_CHOICE_DEFAULTS = 'list_newest_first=0\r\nlist_rows=0\r\nlist_search=\r\nlist_page=1\r\nlist_hide_no_message=0\r\n';

// The rows the calls list should show for the calls of a directory that pass a filter.
async function listed_calls(page, dir, config, keep = () => true) {
  const calls = disk.calls(dir).filter((call) => call.kind !== 'other' && keep(call));
  return expected_rows(page, calls, config);
}

async function set_filter(page, { voice, data, recvoice, target }) {
  for (const [value, on] of [['voice', voice], ['data', data], ['recvoice', recvoice]]) {
    await page.setChecked(`input[name=display][value=${value}]`, on);
  }
  await page.selectOption('select[name=target]', { label: target });
  return follow(page, () => page.click('input[type=submit][value=Set]'));
}

async function form_state(page) {
  return page.evaluate(() => ({
    checked: [...document.querySelectorAll('input[name=display]')].filter((box) => box.checked)
      .map((box) => box.value),
    first_option: document.querySelector('select[name=target]').options[0].text,
    selected: document.querySelector('select[name=target]').selectedOptions[0].text,
  }));
}

async function calls_list(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const sort_rules = path.join(data, 'sortrule.sem.127.0.0.1');

  await report.step('2. calls list with every kind of row', async () => {
    // A new client: the newest call first, 50 rows a page (the sample fits on one, so no
    // page links), and no sort rules file until a choice is made.
    await page.goto(`${base}${amweb}`);
    const newest_first = (await listed_calls(page, data, config)).reverse();
    report.equal('calls list: a new client sees the newest call first', await rows(page),
      newest_first.slice(0, 50));
    report.equal('calls list: a new client\'s form shows newest first and 50 rows',
      [await page.inputValue('select[name=order]'), await page.inputValue('select[name=rows]')],
      ['newest', '50']);
    report.equal('calls list: no page links while one page holds every row',
      await page.locator('p.pages').count(), 0);
    report.ok('calls list: no sort rules file for a new client', !fs.existsSync(sort_rules));
    // The owner chooses the list as it always was; the rest of the journey keeps it.
    await page.selectOption('select[name=order]', 'oldest');
    await page.selectOption('select[name=rows]', 'all');
    await follow(page, () => page.click('input[type=submit][value=Set]'));
    const shown = await rows(page);
    report.equal('calls list: one row per call on disk, pictures and links as the files say',
      shown, await listed_calls(page, data, config));
    const kinds = new Set(disk.calls(data).map((call) => `${call.kind}${call.kind === 'recording' ? (call.heard ? ' heard' : ' new') : ''}`));
    report.equal('calls list: the sample holds every kind of row',
      [...kinds].sort(), ['data', 'recording heard', 'recording new', 'voice']);
    report.ok('calls list: caller names escaped, not markup', (shown || []).some((row) => row.caller.includes('<b>')),
      'no row shows the <b> of the sample caller as text');
    await pages.look('calls-list');
  });

  await report.step('3. filter form', async () => {
    await page.goto(`${base}${amweb}`);
    const response = await set_filter(page, { voice: true, data: false, recvoice: true, target: 'Privat' });
    const change = await change_request(response);
    report.ok('filter: the form sends the sorting query',
      change && change.url.includes('?sorting=&display=voice&display=recvoice&target=Privat'), change && change.url);
    report.equal('filter: answered 303 to the calls list', change && [change.status, change.location], [303, amweb]);
    report.equal('filter: rows narrowed to voice calls and recordings of Privat', await rows(page),
      await listed_calls(page, data, config, (call) => call.target === 'Privat' && call.kind !== 'data'));
    report.equal('filter: sort rules file written',
      fs.existsSync(sort_rules) && fs.readFileSync(sort_rules, 'latin1'),
      'list_voice_record=1\r\nlist_voice_call=1\r\nlist_data_call=0\r\nlist_target=Privat\r\n'
      + LIST_CHOICE_DEFAULTS);
    report.equal('filter: the form shows the choice', await form_state(page),
      { checked: ['voice', 'recvoice'], first_option: 'Privat', selected: 'Privat' });
    await pages.look('calls-list-filtered');

    // A port name with a code page 437 letter, chosen from the select as a person reads it.
    await set_filter(page, { voice: true, data: true, recvoice: true, target: 'Büro' });
    report.equal('filter: a port name with an umlaut narrows the rows to its calls', await rows(page),
      await listed_calls(page, data, config, (call) => call.target === 'B\x81ro'));

    await set_filter(page, { voice: true, data: true, recvoice: true, target: 'All targets' });
    report.equal('filter: all targets again', await rows(page), await listed_calls(page, data, config));
    report.equal('filter: sort rules back to everything', fs.readFileSync(sort_rules, 'latin1'),
      'list_voice_record=1\r\nlist_voice_call=1\r\nlist_data_call=1\r\nlist_target=All\r\n'
      + LIST_CHOICE_DEFAULTS);
  });
}

module.exports = { calls_list, listed_calls, LIST_CHOICE_DEFAULTS };
