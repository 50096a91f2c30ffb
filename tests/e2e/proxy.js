// proxy.js: the front end behind a reverse proxy, as it is put on the internet. The browser
// speaks to a second lighttpd (mod_proxy) on [::1]; that one speaks to the front end's
// lighttpd on 127.0.0.1, which trusted_proxy= names. The front end must see the browser's
// address (::1), not the proxy's, in its tokens and its log; a login and a change work.
'use strict';

const fs = require('fs');
const path = require('path');
const { parseArgs } = require('util');
const disk = require('./lib/disk');
const { Report } = require('./lib/report');
const { launch, follow, change_request, title_of } = require('./lib/browser');
const { submit_login, LIST_TITLE, LOGIN_TITLE } = require('./steps/session');

async function main() {
  const { values } = parseArgs({ options: {
    base: { type: 'string' }, data: { type: 'string' }, password: { type: 'string' },
    shots: { type: 'string' },
  } });
  const { base, data, password, shots } = values;
  const config = disk.web_config(data);
  const amweb = config.cgi_exe_name_amweb;
  const report = new Report('proxy');
  const browser = await launch();
  const { page } = browser;
  const shot = (name) => page.screenshot({ path: path.join(shots, `proxy-${name}.png`), fullPage: true });
  try {
    await report.step('P1. login through the proxy', async () => {
      await page.goto(`${base}${amweb}`);
      report.equal('proxy: the login form', await title_of(page), LOGIN_TITLE);
      await submit_login(page, config.amw_user, password);
      report.equal('proxy: logged in', await title_of(page), LIST_TITLE);
      const tokens = disk.session_tokens(data);
      report.equal('proxy: the token is the browser\'s address\'s', tokens.map((n) => n.split('.')[0]), ['::1']);
      const logged = disk.lines_of(path.join(data, 'ansamatweb.log')).filter((l) => l.includes('User login !'));
      report.ok('proxy: the log names the browser\'s address', logged.length === 1 && logged[0].includes(' - ::1 - '),
        logged[0]);
      const addresses = new Set(disk.lines_of(path.join(data, 'ansamatweb.log'))
        .filter((l) => l.includes(' - ')).map((l) => l.split(' - ')[1]));
      report.equal('proxy: every line of the log, the loader\'s too, names it', [...addresses], ['::1']);
      await shot('logged-in');
    });

    await report.step('P2. a reload after the login repeats nothing', async () => {
      const before = disk.log_count(data, 'User login !');
      await page.reload({ waitUntil: 'load' });
      report.equal('proxy: the list after reload', await title_of(page), LIST_TITLE);
      report.equal('proxy: no second login', disk.log_count(data, 'User login !'), before);
    });
    await report.step('P3. a change through the proxy', async () => {
      const response = await follow(page, () => page.click(`a[href="${amweb}?trashcan"]`));
      const change = await change_request(response);
      report.equal('proxy: the change answers 303', change && change.status, 303);
      report.equal('proxy: the trashcan switch is on', fs.existsSync(path.join(data, 'trashcan.sem')), true);
      report.equal('proxy: the list again', await title_of(page), LIST_TITLE);
      await follow(page, () => page.click(`a[href="${amweb}?trashcan"]`));
      report.equal('proxy: and off again', fs.existsSync(path.join(data, 'trashcan.sem')), false);
      await shot('after-change');
    });


    await report.step('P4. a stranger\'s wrong passwords do not lock out a known device', async () => {
      const stranger = await launch();
      try {
        for (let i = 0; i < 5; i += 1) {
          await stranger.page.goto(`${base}${amweb}`);
          await submit_login(stranger.page, config.amw_user, `wrong ${i}`);
        }
        await stranger.page.goto(`${base}${amweb}`);
        await submit_login(stranger.page, config.amw_user, password);
        const told = await stranger.page.textContent('font[color=red] b');
        report.equal('stranger: told when to try again', told,
          'Too many failed logins; please try again in 15 minutes.');
        await stranger.page.screenshot({ path: path.join(shots, 'proxy-locked-out.png'), fullPage: true });
      } finally {
        await stranger.close();
      }
      report.equal('the log names the address and that no device cookie came',
        disk.log_count(data, 'Login refused: too many failed logins from 0:0:0:0::/64, no device cookie'), 1);
      // The owner's browser logs out and in again at the same address: its device cookie
      // counts for it.
      await follow(page, () => page.click(`a[href="${amweb}?logout"]`));
      await page.goto(`${base}${amweb}`);
      await submit_login(page, config.amw_user, password);
      report.equal('known device: logged in all the same', await title_of(page), LIST_TITLE);
    });
  } finally {
    await browser.close();
  }
  console.log(report.summary());
  return report.failed === 0 ? 0 : 1;
}

main().then((code) => { process.exitCode = code; }, (error) => {
  console.error(`proxy: ${error.stack || error}`);
  console.log('proxy: 0 passed, 1 failed');
  process.exitCode = 1;
});
