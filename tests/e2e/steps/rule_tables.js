// rule_tables.js: a caller rule, a port and a remote action switched off and on again.
'use strict';

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow } = require('../lib/browser');

// The three editors; each entry chosen is active in the sample set. The DTMF number 21#
// must travel percent-encoded in its link, or the browser would cut it at the "#".
function editors(config) {
  return [
    { name: 'caller rule', program: config.cgi_exe_name_caller, menu_pic: config.menu_caller_pic,
      table: 'ansamat.nam', old: 'am-nam.old', key: '0301234567', flag: 7, log_field: 2,
      log: 'callerrules for', on_pic: config.caller1_pic, off_pic: config.caller0_pic },
    { name: 'port', program: config.cgi_exe_name_ports, menu_pic: config.menu_ports_pic,
      table: 'ansamat.prt', old: 'am-prt.old', key: '4930123456', flag: 7, log_field: 2,
      log: 'port', on_pic: config.port1_pic, off_pic: config.port0_pic },
    { name: 'remote action', program: config.cgi_exe_name_remote, menu_pic: config.menu_remote_pic,
      table: 'ansamat.act', old: 'am-act.old', key: '21#', flag: 6, log_field: 1,
      log: 'remote action for', on_pic: config.remote1_pic, off_pic: config.remote0_pic },
  ];
}

// The table as the toggle should leave it: the entry's flag field set, every other byte kept.
function with_flag(bytes, key, flag, value) {
  return bytes.split('\r\n').map((line) => {
    const fields = line.split('|');
    if (fields[0] !== key) return line;
    fields[flag - 1] = value;
    return fields.join('|');
  }).join('\r\n');
}

async function switch_picture(page, program, key) {
  return page.evaluate(({ program, key }) => {
    const link = [...document.querySelectorAll('a')].find((a) => {
      const href = a.getAttribute('href');
      return href.startsWith(`${program}?skipstatus=`)
        && decodeURIComponent(href.slice(program.length + 12)) === key;
    });
    if (!link) return null;
    const img = link.querySelector('img');
    return { href: link.getAttribute('href'), src: img.getAttribute('src'), alt: img.getAttribute('alt') };
  }, { program, key });
}

async function toggle_twice(t, editor) {
  const { page, report, pages, data, base, config } = t;
  const table = path.join(data, editor.table);
  const old = path.join(data, editor.old);
  const read = (file) => fs.readFileSync(file, 'latin1');

  await report.step(`9. ${editor.name} ${editor.key} switched off and on`, async () => {
    await page.goto(`${base}${config.cgi_exe_name_amweb}`);
    await follow(page, () => page.click(`a:has(img[src="${editor.menu_pic}"])`));
    const original = read(table);
    const entry = disk.table_entry(table, editor.key);
    const logged_name = entry.split('|')[editor.log_field - 1];
    const shown = await switch_picture(page, editor.program, editor.key);
    report.equal(`${editor.name}: shown as active`, shown && [shown.src, shown.alt], [editor.on_pic, 'Switch off']);
    await pages.look(`${editor.table.replace('.', '-')}`);

    await follow(page, () => page.click(`a[href="${shown.href}"]`));
    report.equal(`${editor.name} off: flag field ${editor.flag} is 0, the rest of the table unchanged`,
      read(table), with_flag(original, editor.key, editor.flag, '0'));
    report.equal(`${editor.name} off: ${editor.old} holds the table as it was`, fs.existsSync(old) && read(old), original);
    report.equal(`${editor.name} off: logged`, disk.log_count(data, `Deaktivating ${editor.log} "${logged_name}".`), 1);
    const off = await switch_picture(page, editor.program, editor.key);
    report.equal(`${editor.name} off: shown as inactive`, off && [off.src, off.alt], [editor.off_pic, 'Switch on']);
    await pages.look(`${editor.table.replace('.', '-')}-off`);

    const switched_off = read(table);
    await follow(page, () => page.click(`a[href="${off.href}"]`));
    report.equal(`${editor.name} on: the table is byte for byte the original`, read(table), original);
    report.equal(`${editor.name} on: ${editor.old} holds the switched-off table`, read(old), switched_off);
    report.equal(`${editor.name} on: logged`, disk.log_count(data, `Aktivating ${editor.log} "${logged_name}".`), 1);
    const on = await switch_picture(page, editor.program, editor.key);
    report.equal(`${editor.name} on: shown as active`, on && [on.src, on.alt], [editor.on_pic, 'Switch off']);
  });
}

// The sound files a select of the caller form should offer: the directory's WAV files,
// named in lower case.
function sound_options(dir) {
  return fs.readdirSync(dir).filter((name) => /\.wav$/i.test(name)).map((name) => name.toLowerCase()).sort();
}

async function caller_form(t) {
  const { page, report, pages, base, config } = t;
  await report.step('9. caller form', async () => {
    await page.goto(`${base}${config.cgi_exe_name_caller}`);
    await follow(page, () => page.click('a:text-is("New Caller")'));
    report.equal('caller form: heading', await page.textContent('h1'), 'Edit caller');
    const selects = await page.evaluate(() => [...document.querySelectorAll('select')]
      .map((select) => [...select.options].map((option) => option.text.trim())));
    report.equal('caller form: welcome sounds from the welcome directory',
      selects[0] && [selects[0][0], selects[0].slice(1).sort()], ['Default', sound_options(config.welcome_wav_path)]);
    report.equal('caller form: ringing sounds from the ringing directory',
      selects[1] && [selects[1][0], selects[1].slice(1).sort()], ['Default', sound_options(config.ringing_wav_path)]);
    await pages.look('caller-form');
  });
}

async function rule_tables(t) {
  for (const editor of editors(t.config)) await toggle_twice(t, editor);
  await caller_form(t);
}

module.exports = { rule_tables };
