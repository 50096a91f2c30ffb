// journey.js: one user's visit to every page in Chromium, each step checked against the
// files on disk.
//
//   node journey.js --base http://127.0.0.1:PORT --data DIR --password PW --shots DIR
//
// The web server must serve the six programs on DIR. Prints one line per check and a
// closing "journey: N passed, N failed"; the exit code is 1 when a check failed.
'use strict';

const fs = require('fs');
const { parseArgs } = require('util');
const disk = require('./lib/disk');
const { Report } = require('./lib/report');
const { launch, Pages } = require('./lib/browser');
const { login, logout } = require('./steps/session');
const { calls_list } = require('./steps/calls_list');
const { list_pages } = require('./steps/list_pages');
const { playback } = require('./steps/playback');
const { heard_flag, move_to_trashcan, trashcan } = require('./steps/call_actions');
const { calls_log } = require('./steps/calls_log');
const { rule_tables } = require('./steps/rule_tables');
const { config_editor } = require('./steps/config_editor');
const { code_page } = require('./steps/code_page');

async function main() {
  const { values } = parseArgs({ options: {
    base: { type: 'string' }, data: { type: 'string' }, password: { type: 'string' },
    shots: { type: 'string' },
  } });
  for (const name of ['base', 'data', 'password', 'shots']) {
    if (!values[name]) throw new Error(`--${name} is required`);
  }
  fs.mkdirSync(values.shots, { recursive: true });
  const report = new Report('journey');
  const browser = await launch();
  const t = {
    page: browser.page, report, pages: new Pages(browser.page, report, values.shots),
    base: values.base, data: values.data, password: values.password,
    config: disk.web_config(values.data),
  };
  try {
    await login(t);
    await calls_list(t);
    await list_pages(t);
    const played = await playback(t);
    await heard_flag(t);
    await require('./steps/no_message').no_message(t);
    await move_to_trashcan(t, played);
    await trashcan(t);
    await calls_log(t);
    await rule_tables(t);
    await require('./steps/caller_rules').caller_rules(t);
    await require('./steps/way_back').way_back(t);
    await require('./steps/mail_link').mail_link(t);
    await config_editor(t);
    await code_page(t);
    await require('./steps/safe_reload').safe_reload(t);
    await require('./steps/owner_tools').owner_tools(t);
    await logout(t);
    await require('./steps/browser_sessions').browser_sessions(t);
    await require('./steps/phone').phone(t);
    await require('./steps/transcripts').transcripts(t);
    report.equal('no request of the journey failed', t.pages.bad_responses, []);
  } finally {
    await browser.close();
  }
  console.log(report.summary());
  return report.failed === 0 ? 0 : 1;
}

main().then((code) => { process.exitCode = code; }, (error) => {
  console.error(`journey: ${error.stack || error}`);
  console.log('journey: 0 passed, 1 failed');
  process.exitCode = 1;
});
