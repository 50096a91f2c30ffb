// owner_tools.js: what an owner reaches for on the calls list: three calls moved at once (a
// reload repeats nothing), a caller rule made from a call's number, a recording saved under
// its name, and the count of new messages in the tab after a new call arrives.
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const disk = require('../lib/disk');
const { new_messages } = require('../lib/calls_page');
const { follow } = require('../lib/browser');

const RULE_NAME = 'From A Call';
const SIMULATOR = path.join(__dirname, '..', '..', '..', 'build', 'bin', 'amw_simulate');

async function several_moved(t) {
  const { page, report, base, config, data } = t;
  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  const boxes = page.locator('td.pick input[name="call"]');
  const numbers = [];
  for (let i = 0; i < 3; i++) numbers.push(await boxes.nth(i).getAttribute('value'));
  for (let i = 0; i < 3; i++) await boxes.nth(i).check();
  await t.pages.look('calls-list-three-chosen');
  await follow(page, () => page.click('form.several button[value="move"]'));
  const trashcan = config.trashcan_path;
  report.ok('several: the three calls are in the trashcan',
    numbers.every((n) => disk.call_files(trashcan, n).length > 0 && disk.call_files(data, n).length === 0),
    numbers.join(' '));
  report.equal('several: the notice counts them',
    (await page.textContent('#notice')).trim(), '3 moved to the trashcan.');
  await t.pages.look('calls-list-several-moved');
  const moved_lines = disk.log_count(data, 'Several calls: move');
  await page.reload();
  report.equal('several: a reload repeats nothing', disk.log_count(data, 'Several calls: move'), moved_lines);
  // Back where they were, for the steps after this one.
  await page.goto(`${base}${config.cgi_exe_name_amweb}?trashcan`);
  for (const n of numbers) await page.check(`td.pick input[value="${n}"]`);
  await t.pages.look('trashcan-three-chosen');
  await follow(page, () => page.click('form.several button[value="restore"]'));
  report.ok('several: restored together', numbers.every((n) => disk.call_files(data, n).length > 0));
  await page.goto(`${base}${config.cgi_exe_name_amweb}?trashcan`);
}

async function rule_from_a_call(t) {
  const { page, report, base, config, data } = t;
  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  const link = page.locator('a.rule').first();
  if (await link.count() === 0) return report.ok('rule from a call: a number to make it from', false);
  const number = await page.locator('a.rule').first().evaluate((a) => a.previousElementSibling.textContent);
  report.equal('rule from a call: the number calls back',
    await page.locator('a.tel').first().getAttribute('href'), `tel:${number}`);
  await follow(page, () => link.click());
  report.equal('rule from a call: the form holds the number',
    await page.inputValue('input[name="number"]'), number);
  await page.fill('input[name="name"]', RULE_NAME);
  await follow(page, () => page.click('input[type="submit"]'));
  const entry = disk.table_entry(path.join(data, 'ansamat.nam'), number);
  report.ok('rule from a call: saved in the table', entry !== undefined && entry.includes(RULE_NAME),
    String(entry));
}

async function download_saved(t) {
  const { page, report, base, config, data } = t;
  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  const link = page.locator('a.download').first();
  const number = (await link.getAttribute('href')).slice(-4);
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const name = download.suggestedFilename();
  report.ok('download: named by day, minute and caller',
    /^\d{4}-\d{2}-\d{2}_\d{4}_[A-Za-z0-9+-]+\.(mp3|wav)$/.test(name), name);
  const saved = path.join(t.shots_dir || data, `download-${name}`);
  await download.saveAs(saved);
  const extension = name.endsWith('.mp3') ? 'mp3' : 'wav';
  const original = disk.find_call_file(data, number, extension);
  report.ok('download: the recording byte for byte',
    original !== null && fs.readFileSync(saved).equals(fs.readFileSync(original)), name);
  fs.rmSync(saved, { force: true });
}

// The tab's count, before and after the simulator adds a call; the page asks once a minute.
// The recordings judged to hold no message are not counted.
async function count_in_tab(t) {
  const { page, report, base, config, data } = t;
  const waiting = () => new_messages(disk.calls(data));
  await page.clock.install();
  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  const expected = (n) => (n > 0 ? `(${n}) AnsaMat-(Web)-Calls-List` : 'AnsaMat-(Web)-Calls-List');
  await page.waitForFunction((title) => document.title === title, expected(waiting()), { timeout: 10000 })
    .catch(() => {});
  report.equal('tab: the count of new messages', await page.title(), expected(waiting()));
  const before = waiting();
  for (let tries = 0; tries < 5 && waiting() === before; tries++) {
    execFileSync(SIMULATOR, ['--dir', data, '--add-calls', '1'], { stdio: 'ignore' });
    // Run as root, the new call's files go to the web server's user, who owns the directory
    // (the checkout itself may be closed to that user, so the simulator runs as root).
    if (process.getuid() === 0) execFileSync('chown', ['-R', 'www-data:', data], { stdio: 'ignore' });
  }
  await page.clock.fastForward(61000);
  await page.waitForFunction((title) => document.title === title, expected(waiting()), { timeout: 10000 })
    .catch(() => {});
  report.equal('tab: the count after a new call', await page.title(), expected(waiting()));
}

async function owner_tools(t) {
  await several_moved(t);
  await rule_from_a_call(t);
  await download_saved(t);
  await count_in_tab(t);
}

module.exports = { owner_tools };
