// way_back.js: a session that ends while the caller form is open; the login lands on that
// form again, not on the calls list.
'use strict';

const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { follow, change_request } = require('../lib/browser');
const { submit_login, LOGIN_TITLE } = require('./session');

const ENDED = 'Your session has ended; please log in again.';

// Every session token of the data directory last used two days ago: the session has ended.
function age_sessions(data) {
  const then = new Date(Date.now() - 2 * 24 * 3600 * 1000);
  for (const name of disk.session_tokens(data)) fs.utimesSync(path.join(data, name), then, then);
}

async function way_back(t) {
  const { page, report, pages, data, base, config } = t;
  const program = config.cgi_exe_name_caller;

  await report.step('9. back to the caller form after the session ended', async () => {
    await page.goto(`${base}${program}`);
    await follow(page, () => page.click('a[href*="changecaller="]'));
    const form_url = new URL(page.url());
    const number = await page.inputValue('input[name="number"]');
    report.ok('way back: a caller form with its number is open', number !== '', number);

    age_sessions(data);
    await page.reload();
    report.equal('way back: the login form', await page.title(), LOGIN_TITLE);
    report.equal('way back: it says the session ended',
      await page.textContent('font[color=red] b'), ENDED);
    const carried = await page.$$eval('form input[type=hidden]',
      (inputs) => inputs.map((input) => [input.name, input.value]));
    report.equal('way back: the form carries the program and the form\'s key, no address', carried,
      [['back', 'amw_caller'], ['back_changecaller', form_url.searchParams.get('changecaller')]]);
    await pages.look('login-after-session-end');

    const response = await submit_login(page, config.amw_user, t.password);
    const change = await change_request(response);
    report.equal('way back: the login answers 303 to the caller program',
      change && [change.status, new URL(change.location, base).pathname], [303, program]);
    const landed = new URL(page.url());
    report.equal('way back: the caller form it had open',
      [landed.pathname, landed.searchParams.get('changecaller')],
      [form_url.pathname, form_url.searchParams.get('changecaller')]);
    report.equal('way back: the same number in the form',
      await page.inputValue('input[name="number"]'), number);
    await pages.look('caller-form-after-login');
  });
}

module.exports = { way_back };
