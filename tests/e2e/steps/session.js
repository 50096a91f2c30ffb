// session.js: the login form, a wrong password, the login, and the logout at the end.
'use strict';

const disk = require('../lib/disk');
const { follow, change_request, title_of } = require('../lib/browser');

const LOGIN_TITLE = 'AnsaMatWeb - Security Check';
const LIST_TITLE = 'AnsaMat-(Web)-Calls-List';

async function submit_login(page, name, password) {
  await page.fill('input[name=name]', name);
  await page.fill('input[name=password]', password);
  return follow(page, () => page.click('input[type=submit]'));
}

async function login(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;

  await report.step('1a. login form', async () => {
    const response = await page.goto(`${base}${amweb}`);
    report.equal('login form: status', response.status(), 200);
    report.equal('login form: title', await title_of(page), LOGIN_TITLE);
    report.equal('login form: heading', await page.textContent('h1'), 'Authorization required !');
    const form = await page.evaluate(() => {
      const f = document.querySelector('form');
      return { action: f.getAttribute('action'), method: f.method };
    });
    report.equal('login form: posts to the calls list program', form, { action: amweb, method: 'post' });
    report.equal('login form: no session token yet', disk.session_tokens(data), []);
    report.equal('login form: the cursor waits in the name field',
      await page.evaluate(() => document.activeElement && document.activeElement.id), 'name');
    report.equal('login form: password managers know the fields', await page.evaluate(() =>
      ['name', 'password'].map((id) => document.getElementById(id).getAttribute('autocomplete'))),
    ['username', 'current-password']);
    await pages.look('login-form');
  });

  await report.step('1b. wrong password', async () => {
    const response = await submit_login(page, config.amw_user, 'wrong');
    report.equal('wrong password: sent with POST', response.request().method(), 'POST');
    report.equal('wrong password: the login form again', await title_of(page), LOGIN_TITLE);
    report.equal('wrong password: no session token', disk.session_tokens(data), []);
    report.equal('wrong password: the name stays filled', await page.inputValue('input[name=name]'),
      config.amw_user);
    report.equal('wrong password: the cursor waits in the password field',
      await page.evaluate(() => document.activeElement && document.activeElement.id), 'password');
    await pages.look('login-wrong-password');
  });

  await report.step('1c. login', async () => {
    const response = await submit_login(page, config.amw_user, t.password);
    report.equal('login: status', response.status(), 200);
    const change = await change_request(response);
    report.equal('login: answered with 303 to the calls list', change && [change.status, change.location],
      [303, amweb]);
    report.equal('login: the calls list', await title_of(page), LIST_TITLE);
    report.equal('login: one session token on disk', disk.session_tokens(data).length, 1);
    report.ok('login: the password stays out of the address', !page.url().includes(t.password), page.url());
    report.equal('login: the password stays out of the activity log',
      disk.log_count(data, `password=${t.password}`) + disk.log_count(data, 'password=wrong'), 0);
    report.equal('login: logged once', disk.log_count(data, 'User login !'), 1);
    const menu = await page.evaluate(() => [...document.querySelector('table').querySelectorAll('a')]
      .map((a) => a.getAttribute('href')));
    report.equal('login: full menu bar', menu, [amweb, config.cgi_exe_name_caller,
      config.cgi_exe_name_ports, config.cgi_exe_name_remote, config.cgi_exe_name_config,
      `${amweb}?logout`]);
    await pages.look('calls-list-after-login');
  });
}

async function logout(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;

  await report.step('11. logout', async () => {
    await page.goto(`${base}${amweb}`);
    const cfg_before = disk.sha256(`${data}/ansamat.cfg`);
    await follow(page, () => page.click(`a[href="${amweb}?logout"]`));
    report.ok('logout: thanks page', (await page.textContent('body')).includes('Thanks for using AnsaMatWeb'));
    report.equal('logout: session token removed', disk.session_tokens(data), []);
    report.equal('logout: logged', disk.log_count(data, 'Logout forced !'), 1);
    await pages.look('logout');
    // The page sends the browser on to logout_link after two seconds.
    await page.waitForURL((url) => url.pathname === config.logout_link && url.search === '', { timeout: 10000 });
    await page.waitForLoadState('load');
    report.equal('logout: forwarded to the login form', await title_of(page), LOGIN_TITLE);
    await page.goto(`${base}${amweb}`);
    report.equal('after logout: the calls list asks for the login', await title_of(page), LOGIN_TITLE);
    await pages.look('calls-list-after-logout');
    await page.goto(`${base}${config.cgi_exe_name_config}?greeting_text=changed`);
    report.equal('after logout: the configuration asks for the login', await title_of(page), LOGIN_TITLE);
    report.equal('after logout: an option change is not made', disk.sha256(`${data}/ansamat.cfg`), cfg_before);
  });
}

module.exports = { login, logout, submit_login, LIST_TITLE, LOGIN_TITLE };
