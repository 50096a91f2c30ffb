// caller_rules.js: a caller rule added from the form with sound files chosen, changed, switched
// off and deleted, the table on disk checked after each step.
'use strict';

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow } = require('../lib/browser');

const NUMBER = '0399123456';

// The table as a rewrite leaves it: every line ending with CR LF.
function rewritten(lines) {
  return lines.map((line) => `${line}\r\n`).join('');
}

async function chosen_sound(page, select) {
  return page.$eval(`select[name="${select}"]`, (element) => element.value);
}

async function caller_rules(t) {
  const { page, report, pages, data, base, config } = t;
  const program = config.cgi_exe_name_caller;
  const table = path.join(data, 'ansamat.nam');
  const old = path.join(data, 'am-nam.old');
  const read = (file) => fs.readFileSync(file, 'latin1');
  const list_url = `${base}${program}`;
  let before = [];
  let added = '';

  await report.step('9. caller rule added with sound files chosen', async () => {
    await page.goto(list_url);
    before = disk.lines_of(table);
    const original = read(table);
    await follow(page, () => page.click('a:text-is("New Caller")'));
    await page.fill('input[name="number"]', NUMBER);
    await page.fill('input[name="name"]', 'Browser Test');
    await page.selectOption('select[name="welcome"]', { index: 1 });
    await page.selectOption('select[name="ringing"]', { index: 2 });
    await page.selectOption('select[name="react"]', 'Busy');
    await page.fill('input[name="maxrec"]', '60');
    const welcome = await chosen_sound(page, 'welcome');
    const ringing = await chosen_sound(page, 'ringing');
    await pages.look('caller-form-filled');
    const response = await follow(page, () => page.click('input[type="submit"]'));
    report.equal('add: the answer is the caller list', [response.status(), page.url()], [200, list_url]);
    added = `${NUMBER}|Browser Test|${config.welcome_wav_path}${welcome}|1|60|*|1|${config.ringing_wav_path}${ringing}|*`;
    report.equal('add: one line appended, active, the sound files as paths', read(table), rewritten([...before, added]));
    report.equal('add: am-nam.old holds the table as it was', read(old), original);
    report.equal('add: logged', disk.log_count(data, 'Add callerrules for "Browser Test".'), 1);
    await page.reload();
    report.equal('add: a reload adds nothing', read(table), rewritten([...before, added]));
    await pages.look('caller-list-added');
  });

  await report.step('9. caller rule changed from its edit link', async () => {
    const original = read(table);
    await follow(page, () => page.click(`a[href="${program}?changecaller=${NUMBER}"]`));
    report.equal('edit: the form holds the rule',
      [await page.inputValue('input[name="number"]'), await page.inputValue('input[name="name"]'),
        await page.inputValue('input[name="maxrec"]'), await page.$eval('select[name="react"]', (s) => s.value)],
      [NUMBER, 'Browser Test', '60', 'Busy']);
    await page.fill('input[name="name"]', 'Browser Test 2');
    await page.selectOption('select[name="welcome"]', 'Default');
    await page.selectOption('select[name="react"]', 'Refuse');
    await page.fill('input[name="adelay"]', '5');
    await follow(page, () => page.click('input[type="submit"]'));
    const ringing = added.split('|')[7];
    added = `${NUMBER}|Browser Test 2|*|2|60|5|1|${ringing}|*`;
    report.equal('edit: the line replaced where it stands', read(table), rewritten([...before, added]));
    report.equal('edit: am-nam.old holds the table as it was', read(old), original);
    report.equal('edit: logged', disk.log_count(data, 'Change callerrules for "Browser Test 2".'), 1);
  });

  await report.step('9. caller rule refused, then switched off', async () => {
    const original = read(table);
    await follow(page, () => page.click('a:text-is("New Caller")'));
    await page.fill('input[name="number"]', NUMBER);
    await page.fill('input[name="maxrec"]', '99999');
    await follow(page, () => page.click('input[type="submit"]'));
    report.equal('refused: one message for each refused field',
      await page.$$eval('font[color="red"] b', (found) => found.map((b) => b.textContent)),
      ['Phone number of caller: has a rule already.',
        'Max Record Time: must be Default or a number from 0 to 9999.']);
    report.equal('refused: the form as sent', await page.inputValue('input[name="maxrec"]'), '99999');
    report.equal('refused: the table unchanged', read(table), original);
    await pages.look('caller-form-refused');

    await page.goto(list_url);
    await follow(page, () => page.click(`a[href="${program}?skipstatus=${NUMBER}"]`));
    const fields = added.split('|');
    fields[6] = '0';
    added = fields.join('|');
    report.equal('switched off: flag field 7 is 0', read(table), rewritten([...before, added]));
  });

  await report.step('9. caller rule deleted after the question', async () => {
    const original = read(table);
    await follow(page, () => page.click(`a[href="${program}?deletecaller=${NUMBER}"]`));
    report.equal('delete: asks first', await page.textContent('h1'), 'Delete caller');
    report.equal('delete: the question alone changes nothing', read(table), original);
    await pages.look('caller-delete-question');
    await follow(page, () => page.click('input[value="Yes, delete"]'));
    report.equal('delete: back on the list', page.url(), list_url);
    report.equal('delete: the line is gone', read(table), rewritten(before));
    report.equal('delete: am-nam.old holds the table as it was', read(old), original);
    report.equal('delete: logged', disk.log_count(data, 'Delete callerrules for "Browser Test 2".'), 1);
    report.equal('delete: no edit link left', await page.$$(`a[href="${program}?changecaller=${NUMBER}"]`).then((l) => l.length), 0);
  });
}

module.exports = { caller_rules };
