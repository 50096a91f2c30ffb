// safe_reload.js: reload and Back after every kind of change leave the files as the change
// left them; a move is undone from its notice; deleting for good asks first.
'use strict';

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow, change_request } = require('../lib/browser');
const { shown } = require('../lib/code_page');

// Every file of the data directory and the trashcan with its digest; the activity log, which
// every request writes, left out.
function files_on_disk(t) {
  const state = {};
  for (const [label, dir] of [['data', t.data], ['trash', t.config.trashcan_path]]) {
    for (const name of fs.readdirSync(dir)) {
      const file = path.join(dir, name);
      if (name === 'ansamatweb.log' || !fs.statSync(file).isFile()) continue;
      state[`${label}/${name}`] = disk.sha256(file);
    }
  }
  return state;
}

// Follows the link or form of a change and checks that the server sent the browser on.
async function change(t, what, action, location) {
  const answer = await change_request(await follow(t.page, action));
  t.report.equal(`${what}: answered 303 See Other to ${location}`, answer && [answer.status, answer.location],
    [303, location]);
  return files_on_disk(t);
}

async function reload_and_back(t, what, after_change) {
  const { page, report } = t;
  await page.reload({ waitUntil: 'load' });
  report.equal(`${what}: reload changes no file`, files_on_disk(t), after_change);
  await page.goBack({ waitUntil: 'load' });
  report.equal(`${what}: Back changes no file`, files_on_disk(t), after_change);
}

function notice(page) {
  return page.evaluate(() => {
    const line = document.getElementById('notice');
    return line && line.textContent;
  });
}

async function list_changes(t) {
  const { page, report, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  await report.step('11a. reload and Back after a status change and a filter', async () => {
    const n = disk.calls(t.data).find((c) => c.kind === 'recording').number;
    await page.goto(`${base}${amweb}`);
    let after = await change(t, 'status change', () => page.click(`a[href="${amweb}?change=${n}"]`),
      `${amweb}#call${n}`);
    report.equal('status change: the page opens at the row', new URL(page.url()).hash, `#call${n}`);
    await reload_and_back(t, 'status change', after);
    after = await change(t, 'filter', () => page.click('input[type=submit][value=Set]'), amweb);
    await reload_and_back(t, 'filter', after);
  });
}

async function move_and_undo(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  await report.step('11b. a move undone from its notice', async () => {
    const n = disk.calls(data).find((c) => c.kind === 'recording').number;
    await page.goto(`${base}${amweb}`);
    const before = files_on_disk(t);
    const moved = await change(t, 'move', () => page.click(`a[href="${amweb}?move_call=${n}"]`),
      `${amweb}?moved=${n}#notice`);
    report.equal('move: the call is in the trashcan', disk.call_files(data, n), []);
    const call = disk.calls(t.config.trashcan_path).find((c) => c.number === n);
    const named = `Message from ${shown(call.caller)}, ${call.date.slice(0, 6)} ${call.time.slice(0, 5)},`;
    report.equal('move: the notice names caller, day and time', await notice(page),
      `${named} moved to the trashcan. Undo`);
    await pages.look('calls-list-moved-notice');
    await page.reload({ waitUntil: 'load' });
    report.equal('move: reload changes no file', files_on_disk(t), moved);

    const restored = await change(t, 'undo', () => page.click('#notice a:text-is("Undo")'),
      `${amweb}?restored=${n}#call${n}`);
    report.equal('undo: every file back, byte for byte, under its name', restored, before);
    report.equal('undo: the notice', await notice(page), `${named} restored.`);
    await page.goBack({ waitUntil: 'load' });
    report.equal('undo: Back to the move\'s notice says the call is back, without an Undo',
      await notice(page), `${named} is back in the calls list already.`);
    await page.goForward({ waitUntil: 'load' });
    await reload_and_back(t, 'undo', restored);
  });
}

async function trashcan_questions(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const trash = config.trashcan_path;
  await report.step('11c. in trashcan mode a delete asks first; so does emptying', async () => {
    const [k, j] = disk.calls(data).filter((c) => c.kind !== 'other').map((c) => c.number);
    await page.goto(`${base}${amweb}`);
    await follow(page, () => page.click(`a[href="${amweb}?move_call=${k}"]`));
    await follow(page, () => page.click(`a[href="${amweb}?move_call=${j}"]`));
    const on = await change(t, 'trashcan on', () => page.click(`a[href="${amweb}?trashcan"]`), amweb);
    await reload_and_back(t, 'trashcan on', on);
    await page.goto(`${base}${amweb}`);

    const before = files_on_disk(t);
    await follow(page, () => page.click(`a[href="${amweb}?askdelete=${k}"]`));
    report.ok('delete in trashcan mode: the question', (await page.textContent('body')).includes('Are you sure to delete the call ?'));
    report.equal('delete in trashcan mode: asking deletes nothing', files_on_disk(t), before);
    await pages.look('trashcan-delete-question');
    await follow(page, () => page.click('a:text-is("No")'));
    report.equal('delete in trashcan mode: No deletes nothing', files_on_disk(t), before);
    await follow(page, () => page.click(`a[href="${amweb}?askdelete=${k}"]`));
    const deleted = await change(t, 'delete', () => page.click('input[type=submit][value="Yes, delete"]'), amweb);
    report.equal('delete: the files of the call are gone from the trashcan', disk.call_files(trash, k), []);
    await reload_and_back(t, 'delete', deleted);

    await page.goto(`${base}${amweb}`);
    const numbers = new Set(fs.readdirSync(trash).filter((name) => /^call\d{4}\./i.test(name))
      .map((name) => name.slice(4, 8)));
    await follow(page, () => page.click(`a[href="${amweb}?ask_del_trash"]`));
    const calls = numbers.size === 1 ? 'the 1 call' : `all ${numbers.size} calls`;
    report.ok(`emptying: the question says ${calls}`,
      (await page.textContent('body')).includes(`Are you sure to delete ${calls} in the trashcan?`));
    await follow(page, () => page.click('a:text-is("No")'));
    report.equal('emptying: No deletes nothing', files_on_disk(t), deleted);
    const off = await change(t, 'trashcan off', () => page.click(`a[href="${amweb}?trashcan"]`), amweb);
    await reload_and_back(t, 'trashcan off', off);
  });
}

async function editor_changes(t) {
  const { page, report, base, config } = t;
  await report.step('11d. reload and Back after an entry switch and an option update', async () => {
    const caller = config.cgi_exe_name_caller;
    await page.goto(`${base}${caller}`);
    const link = await page.getAttribute(`a[href^="${caller}?skipstatus="]`, 'href');
    let after = await change(t, 'entry switch', () => page.click(`a[href="${link}"]`), caller);
    await reload_and_back(t, 'entry switch', after);
    await page.goto(`${base}${caller}`);
    await change(t, 'entry switch back', () => page.click(`a[href="${link}"]`), caller);

    await page.goto(`${base}${config.cgi_exe_name_config}`);
    const row = page.locator('tr', { has: page.locator('input[type=text]') }).first();
    const id = await row.locator('input[type=text]').getAttribute('id');
    after = await change(t, 'option update', () => row.locator('input[type=submit]').click(),
      `${config.cgi_exe_name_config}?saved=${id.slice(6)}#${id}`);
    await reload_and_back(t, 'option update', after);
  });
}

async function safe_reload(t) {
  await list_changes(t);
  await move_and_undo(t);
  await trashcan_questions(t);
  await editor_changes(t);
}

module.exports = { safe_reload };
