// browser_sessions.js: a session belongs to the browser that logged in, not to its address;
// its pages are never shown again from the cache.
'use strict';

const path = require('path');
const disk = require('../lib/disk');
const { launch, follow, title_of } = require('../lib/browser');
const { submit_login, LIST_TITLE, LOGIN_TITLE } = require('./session');

const WRONG = 'Wrong name or password.';

async function message_of(page) {
  const shown = await page.$('font[color=red] b');
  return shown ? shown.textContent() : null;
}

// Runs after the journey's logout: two browsers on one machine (the same address), each
// with a session of its own.
async function browser_sessions(t) {
  const { page, report, pages, base, config, data } = t;
  const amweb = config.cgi_exe_name_amweb;
  const other = await launch();
  const shot = (name) => other.page.screenshot({
    path: path.join(pages.shots_dir, `session-second-browser-${name}.png`), fullPage: true });

  try {
    await report.step('12a. a wrong password is named', async () => {
      await page.goto(`${base}${amweb}`);
      await submit_login(page, config.amw_user, 'wrong again');
      report.equal('wrong password: the message', await message_of(page), WRONG);
      await pages.look('login-wrong-password-message');
    });

    await report.step('12b. a second browser at the same address is not let in without its own login', async () => {
      await submit_login(page, config.amw_user, t.password);
      report.equal('first browser: logged in', await title_of(page), LIST_TITLE);
      const [cookie] = (await page.context().cookies()).filter((c) => c.name === 'amw_session');
      report.ok('cookie: 32 hex digits', cookie && /^[0-9a-f]{32}$/.test(cookie.value), cookie && cookie.value);
      report.equal('cookie: attributes', cookie && [cookie.httpOnly, cookie.sameSite, cookie.path],
        [true, 'Strict', '/']);
      const response = await other.page.goto(`${base}${amweb}`);
      report.equal('second browser: asked to log in', await title_of(other.page), LOGIN_TITLE);
      const headers = response.headers();
      report.equal('login form: never cached, framed or sniffed',
        [headers['cache-control'], headers['content-security-policy'],
          headers['x-content-type-options'], headers['referrer-policy']],
        ['no-store', "frame-ancestors 'none'", 'nosniff', 'same-origin']);
      await shot('asked-to-log-in');
      await page.goto(`${base}${amweb}`);
      report.equal('first browser: still in', await title_of(page), LIST_TITLE);
    });

    await report.step('12c. the second login at the address leaves the first logged in', async () => {
      await submit_login(other.page, config.amw_user, t.password);
      report.equal('second browser: logged in', await title_of(other.page), LIST_TITLE);
      report.equal('two browsers: a token each', disk.session_tokens(data).length, 2);
      const [device] = (await other.page.context().cookies()).filter((c) => c.name === 'amw_device');
      report.ok('second browser: a device cookie', device && /^[0-9a-f]{32}\.[0-9]+\.[0-9a-f]{64}$/.test(device.value),
        device && device.value);
      report.equal('device cookie: attributes', device && [device.httpOnly, device.sameSite, device.path],
        [true, 'Strict', '/']);
      for (const [name, browser] of [['first', page], ['second', other.page], ['first', page]]) {
        await browser.goto(`${base}${amweb}`);
        report.equal(`${name} browser: still in`, await title_of(browser), LIST_TITLE);
      }
      await shot('both-logged-in');
    });

    await report.step('12c2. logout of one browser leaves the other logged in', async () => {
      await follow(page, () => page.click(`a[href="${amweb}?logout"]`));
      report.equal('first browser: logged out', disk.session_tokens(data).length, 1);
      await other.page.goto(`${base}${amweb}`);
      report.equal('second browser: still in', await title_of(other.page), LIST_TITLE);
      await page.goto(`${base}${amweb}`);
      report.equal('first browser: asked to log in, its cookie gone', await title_of(page), LOGIN_TITLE);
    });

    await report.step('12d. Back after logout shows the login form', async () => {
      await follow(other.page, () => other.page.click(`a[href="${config.cgi_exe_name_config}"]`));
      report.equal('second browser: the options page', await title_of(other.page), 'Ansamat-(Web)-Configuration');
      await follow(other.page, () => other.page.click(`a[href="${amweb}?logout"]`));
      report.equal('logout: session token removed', disk.session_tokens(data), []);
      await other.page.goBack({ waitUntil: 'load' });
      report.equal('Back after logout: the login form', await title_of(other.page), LOGIN_TITLE);
      await shot('back-after-logout');
    });
  } finally {
    await other.close();
  }
}

module.exports = { browser_sessions };
