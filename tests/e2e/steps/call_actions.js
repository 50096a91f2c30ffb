// call_actions.js: heard flag, move into the trashcan, trashcan mode and emptying it.
'use strict';

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow } = require('../lib/browser');
const { rows, expected_rows } = require('../lib/calls_page');
const { check_target_sizes } = require('../lib/page_checks');
const { listed_calls } = require('./calls_list');

function file_digests(dir, number) {
  return disk.call_files(dir, number).map((name) => [name, disk.sha256(path.join(dir, name))]);
}

function all_call_files(dir) {
  return fs.readdirSync(dir).filter((name) => /^call\d{4}\.(idx|wav|alw|mp3)$/i.test(name)).sort();
}

async function row_of(page, number) {
  return (await rows(page)).find((row) => row.number === number);
}

async function heard_flag(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const call = disk.calls(data).find((c) => c.kind === 'recording' && !c.heard);
  const n = call.number;
  const index_file = path.join(data, call.index_file);

  await report.step(`5. call ${n} marked heard and new again`, async () => {
    await page.goto(`${base}${amweb}`);
    const before = disk.lines_of(index_file);
    await follow(page, () => page.click(`a[href="${amweb}?change=${n}"]`));
    const after = disk.lines_of(index_file);
    report.equal('heard: line 7 of the index file flips to 1, the other lines stay',
      after, [...before.slice(0, 6), '1', ...before.slice(7)]);
    const row = await row_of(page, n);
    report.equal('heard: the row shows the heard picture', row && row.picture, config.voice_call_pic);
    await pages.look('calls-list-heard');
    await follow(page, () => page.click(`a[href="${amweb}?change=${n}"]`));
    report.equal('new again: line 7 back to 0', disk.lines_of(index_file), before);
    const again = await row_of(page, n);
    report.equal('new again: the row shows the new-recording picture', again && again.picture, config.voice_record_pic);
  });
}

async function move_to_trashcan(t, n) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const trash = config.trashcan_path;

  await report.step(`6. call ${n} moved to the trashcan`, async () => {
    await page.goto(`${base}${amweb}`);
    const files = file_digests(data, n);
    report.ok('move: the call has its files in the data directory', files.length >= 3, JSON.stringify(files));
    await follow(page, () => page.click(`a[href="${amweb}?move_call=${n}"]`));
    report.equal('move: no file of the call left in the data directory', disk.call_files(data, n), []);
    report.equal('move: the same files, byte for byte, in the trashcan', file_digests(trash, n), files);
    report.equal('move: the row is gone, the others stay', await rows(page), await listed_calls(page, data, config));
    await pages.look('calls-list-after-move');
  });
}

async function trashcan(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const trash = config.trashcan_path;
  const switch_file = path.join(data, 'trashcan.sem');
  const menu_picture = `img[src="${config.menu_caller_pic}"]`;

  await report.step('7. trashcan mode, emptied, and off again', async () => {
    await page.goto(`${base}${amweb}`);
    const data_files = all_call_files(data);
    await follow(page, () => page.click(`a[href="${amweb}?trashcan"]`));
    report.ok('trashcan on: trashcan.sem in the data directory', fs.existsSync(switch_file));
    report.ok('trashcan on: the page says TRASHCAN', (await page.textContent('body')).includes('TRASHCAN'));
    report.equal('trashcan on: no menu bar', await page.locator(menu_picture).count(), 0);
    report.equal('trashcan on: a way back to the calls list beside the heading',
      await page.locator('nav.back a', { hasText: 'Back to the calls list' }).getAttribute('href'),
      `${amweb}?trashcan`);
    const in_trash = await expected_rows(page, disk.calls(trash, { data_dir: data }).filter((c) => c.kind !== 'other'),
      config, { in_trashcan: true });
    report.ok('trashcan on: the trashcan holds calls', in_trash.length >= 3, `${in_trash.length} calls`);
    // The trashcan keeps sort rules of its own: the client is new there, newest first.
    report.equal('trashcan on: the rows are the calls of the trashcan, newest first, each with a delete link',
      await rows(page), in_trash.reverse());
    await pages.look('trashcan');

    const numbers = new Set(all_call_files(trash).map((name) => name.slice(4, 8)));
    await follow(page, () => page.click(`a[href="${amweb}?ask_del_trash"]`));
    report.ok('trashcan emptying asks first, with the number of calls',
      (await page.textContent('body')).includes(numbers.size === 1 ? 'Are you sure to delete the 1 call in the trashcan?'
        : `Are you sure to delete all ${numbers.size} calls in the trashcan?`));
    report.equal('trashcan emptying asks first: nothing deleted yet', all_call_files(trash).length > 0, true);
    await check_target_sizes(page, report, 'trashcan emptying: Yes and No are buttons', '.answer',
      { count: 2 });
    report.equal('trashcan emptying: the question has the menu bar', await page.locator(menu_picture).count(), 1);
    await pages.look('trashcan-empty-question');
    const yes = await follow(page, () => page.click('input[type=submit][value="Yes, delete"]'));
    report.equal('trashcan emptying: Yes is sent by POST', yes.request().redirectedFrom()
      && yes.request().redirectedFrom().method(), 'POST');
    report.equal('trashcan emptied: no call file left in trash/', all_call_files(trash), []);
    report.equal('trashcan emptied: no rows', await rows(page), []);
    report.equal('trashcan emptied: the data directory untouched', all_call_files(data), data_files);
    await pages.look('trashcan-emptied');

    await follow(page, () => page.click(`a[href="${amweb}?trashcan"]`));
    report.ok('trashcan off: trashcan.sem removed', !fs.existsSync(switch_file));
    report.equal('trashcan off: the menu bar is back', await page.locator(menu_picture).count(), 1);
    report.equal('trashcan off: the calls of the data directory', await rows(page), await listed_calls(page, data, config));
  });
}

module.exports = { heard_flag, move_to_trashcan, trashcan };
