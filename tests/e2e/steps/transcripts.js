// transcripts.js: a message's transcript in its row, at a desktop's and a phone's size: the
// first line cut to the cell, the whole text on opening the row, and the search that finds it.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const disk = require('../lib/disk');
const { launch, follow, Pages, title_of } = require('../lib/browser');

const PHONE = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
};
// What amw_transcribed keeps when no text is given: two lines, the first longer than a cell.
const FIRST_LINE = 'Hallo, hier ist Anna Müller aus der Praxis am Stadtpark. Ihr Termin am Donnerstag '
  + 'um zehn Uhr muss leider verschoben werden.';
const SECOND_LINE = 'Bitte rufen Sie uns zurück, wir sind bis achtzehn Uhr erreichbar. '
  + 'Vielen Dank und schönen Tag noch.';

// The newest recording gets a transcript, kept as the service keeps it, owned as the data is.
function transcribe_newest_recording(data) {
  const call = disk.calls(data).filter((c) => c.kind === 'recording')
    .sort((a, b) => b.number.localeCompare(a.number))[0];
  execFileSync(path.resolve('build/bin/amw_transcribed'), ['--data', data, call.number]);
  const owner = fs.statSync(data);
  const folder = path.join(data, 'amw_transcripts');
  for (const entry of [folder, ...fs.readdirSync(folder).map((name) => path.join(folder, name))]) {
    fs.chownSync(entry, owner.uid, owner.gid);
  }
  return call;
}

async function log_in(t, page) {
  const { base, config } = t;
  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  await page.fill('input[name=name]', config.amw_user);
  await page.fill('input[name=password]', t.password);
  await follow(page, () => page.click('input[type=submit]'));
}

// What the row's transcript shows and how it is laid out.
async function transcript_state(page, number) {
  return page.evaluate((n) => {
    const details = document.querySelector(`tr#call${n} details.transcript`);
    if (!details) return null;
    const summary = details.querySelector('summary');
    const text = details.querySelector('.text');
    const card = details.closest('tr').getBoundingClientRect();
    const box = (element) => element.getBoundingClientRect();
    return {
      title: summary.getAttribute('title'),
      label: summary.querySelector('.auto').textContent,
      first_line: summary.querySelector('.first').textContent,
      first_line_shown: summary.querySelector('.first').checkVisibility(),
      cut: getComputedStyle(summary).textOverflow === 'ellipsis' && summary.scrollWidth > summary.clientWidth,
      open: details.open,
      text: text.checkVisibility() ? text.innerText : null,
      inside_row: box(summary).right <= card.right + 1 && box(text).right <= card.right + 1,
      others: document.querySelectorAll('details.transcript').length - 1,
    };
  }, number);
}

// The row closed and then opened, at one screen size, with a picture of the row each time.
async function check_row(t, page, pages, call, size) {
  const { report } = t;
  const row = page.locator(`tr#call${call.number}`);
  const closed = await transcript_state(page, call.number);
  report.equal(`${size}: the row of call ${call.number} shows the first line, marked as automatic`,
    closed && [closed.title, closed.label, closed.first_line, closed.first_line_shown, closed.others],
    ['Transcript (automatic)', 'Transcript (automatic)', FIRST_LINE, true, 0]);
  report.ok(`${size}: the long first line is cut by an ellipsis inside the row`,
    closed && closed.cut && closed.inside_row, JSON.stringify(closed));
  report.equal(`${size}: the whole text waits behind the row`, closed && [closed.open, closed.text], [false, null]);
  await pages.look('calls-list-transcript');
  await row.screenshot({ path: path.join(pages.shots_dir, `${pages.prefix}transcript-row.png`) });

  await row.locator('details.transcript summary').click();
  const opened = await transcript_state(page, call.number);
  report.equal(`${size}: opened, the row shows the whole text with its line break, without a script's help`,
    opened && [opened.open, opened.text, opened.first_line_shown], [true, `${FIRST_LINE}\n${SECOND_LINE}`, false]);
  report.ok(`${size}: the whole text wraps inside the row`, opened && opened.inside_row, JSON.stringify(opened));
  await pages.look('calls-list-transcript-open');
  await row.screenshot({ path: path.join(pages.shots_dir, `${pages.prefix}transcript-row-open.png`) });
}

async function set_search(page, text) {
  await page.fill('#search', text);
  return follow(page, () => page.click('input[type=submit][value=Set]'));
}

async function transcripts(t) {
  const { report, data } = t;
  const call = transcribe_newest_recording(data);
  const desktop = await launch();
  try {
    await report.step('13a. transcripts: the row and the search at a desktop\'s size', async () => {
      const page = desktop.page;
      const pages = new Pages(page, report, t.pages.shots_dir, 'transcripts-desktop-');
      await log_in(t, page);
      report.equal('desktop: logged in', await title_of(page), 'AnsaMat-(Web)-Calls-List');
      // Newest first, 50 rows, every kind: the call on the first page, for both sizes (the
      // client's rules are kept by its address).
      for (const value of ['voice', 'data', 'recvoice']) await page.setChecked(`input[name=display][value=${value}]`, true);
      await page.selectOption('select[name=order]', 'newest');
      await page.selectOption('select[name=rows]', '50');
      await set_search(page, '');
      await check_row(t, page, pages, call, 'desktop');
      await set_search(page, 'ZURÜCK');
      report.equal('desktop: the search finds the word of the transcript, case-blind with its umlaut',
        await page.evaluate(() => [...document.querySelectorAll('table.calls tr[id^="call"]')].map((tr) => tr.id)),
        [`call${call.number}`]);
      await set_search(page, '');
    });
  } finally {
    await desktop.close();
  }
  const phone = await launch(PHONE);
  try {
    await report.step('13b. transcripts: the card at a phone\'s size', async () => {
      const page = phone.page;
      await log_in(t, page);
      await check_row(t, page, new Pages(page, report, t.pages.shots_dir, 'transcripts-phone-'), call, 'phone');
    });
  } finally {
    await phone.close();
  }
}

module.exports = { transcripts };
