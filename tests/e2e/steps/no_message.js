// no_message.js: the recordings amw_notify judged to hold no message, on the calls list at the
// screen size of the page: the plain label, the playback, the summary that leaves them out and
// the filter box that hides them.
'use strict';

const path = require('path');
const disk = require('../lib/disk');
const { follow } = require('../lib/browser');
const { rows, new_messages, summary_text } = require('../lib/calls_page');
const { listed_calls } = require('./calls_list');

// In the order of their numbers: the order of the list is the client's choice, checked elsewhere.
function by_number(list) {
  return [...(list || [])].sort((a, b) => String(a.number).localeCompare(String(b.number)));
}

// The length cell of a call's row as the browser shows it: how heavy its words are drawn and
// on how many lines they stand, and the lines of the date and time cells laid out beside it.
async function length_cell(page, number) {
  return page.evaluate((n) => {
    const lines = (cell) => {
      const text = document.createRange();
      text.selectNodeContents(cell);
      return new Set([...text.getClientRects()].map((r) => Math.round(r.top))).size;
    };
    const row = document.getElementById(`call${n}`);
    const cell = row && row.cells[5];
    if (!cell) return null;
    const words = cell.querySelector('b, strong') || cell;
    const box = cell.getBoundingClientRect();
    return {
      text: cell.textContent.trim(), class: cell.className,
      weight: Number(getComputedStyle(words).fontWeight), lines: lines(cell),
      date_time_lines: [lines(row.cells[1]), lines(row.cells[2])],
      clipped: cell.scrollWidth > cell.clientWidth, visible: box.width > 0 && box.height > 0,
    };
  }, number);
}

// The answer to a play link, fetched as the page's player asks for it.
async function play_answer(page, href) {
  return page.evaluate(async (address) => {
    const response = await fetch(address);
    const bytes = await response.arrayBuffer();
    return { status: response.status, type: response.headers.get('content-type'), bytes: bytes.byteLength };
  }, href);
}

// Where the box stands: in the same bordered cell as the call kinds' boxes, inside that cell.
async function box_place(page) {
  return page.evaluate(() => {
    const box = document.querySelector('#filter input[name=hide][value=nomessage]');
    const kinds = document.querySelector('#filter input[name=display][value=recvoice]');
    if (!box || !kinds) return null;
    const cell = kinds.closest('td');
    const label = box.closest('label').getBoundingClientRect();
    const around = cell.getBoundingClientRect();
    return {
      with_the_kinds: box.closest('td') === cell,
      inside: label.left >= around.left && label.right <= around.right
        && label.top >= around.top && label.bottom <= around.bottom,
      below_the_kinds: label.top >= kinds.getBoundingClientRect().bottom - 1,
    };
  });
}

// On a phone the filter is folded behind its button: opened before it is used.
async function open_filter(page, press) {
  if (!await page.isVisible('#filter')) await press('button.fold');
}

// Ticks or clears the box and applies the filter.
async function apply_hide_box(page, press, on) {
  await open_filter(page, press);
  const box = 'input[name=hide][value=nomessage]';
  if (await page.isChecked(box) !== on) await press(box);
  return follow(page, () => press('input[type=submit][value=Set]'));
}

// The calls without a message at one screen size (phone or desktop); returns the call whose
// row was looked at, an unheard one.
async function no_message_calls(t, { page, pages, screen }) {
  const { report, data, base, config } = t;
  const press = screen === 'phone' ? (selector) => page.tap(selector) : (selector) => page.click(selector);
  const sort_rules = path.join(data, 'sortrule.sem.127.0.0.1');
  const hide_line = () => disk.lines_of(sort_rules)[8];
  const calls = disk.calls(data);
  const call = calls.find((c) => c.no_message && !c.heard);
  if (!report.ok(`${screen}: the sample holds a new recording judged no message`, call !== undefined,
    'none in amw_judged.dat')) return null;
  const message = calls.find((c) => c.kind === 'recording' && !c.no_message);

  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  report.equal(`${screen}: every row as the files say, "No message" on the judged ones alone`,
    by_number(await rows(page)), by_number(await listed_calls(page, data, config)));
  const cell = await length_cell(page, call.number);
  report.equal(`${screen}: call ${call.number} says "No message" and its length, plainly`,
    cell && [cell.text, cell.class, cell.weight <= 400],
    [`No message, ${call.rec_time} sec.`, 'nomessage', true]);
  report.ok(`${screen}: the label is shown whole, on one line, and so are the date and time`,
    cell && cell.visible && !cell.clipped && cell.lines === 1
    && cell.date_time_lines.every((count) => count === 1), JSON.stringify(cell));
  const bold = message && await length_cell(page, message.number);
  report.ok(`${screen}: a message's length stays bold (call ${message && message.number})`,
    bold && bold.weight >= 700, JSON.stringify(bold));
  const play = await page.getAttribute(`#call${call.number} a.play`, 'href');
  const answer = play && await play_answer(page, play);
  report.ok(`${screen}: its play link answers with the recording`, answer && answer.status === 200
    && /^audio\//.test(answer.type) && answer.bytes > 0, JSON.stringify(answer));
  const summary = summary_text(new_messages(calls));
  report.equal(`${screen}: the summary counts the messages alone`,
    await page.textContent('table.calls caption'), summary);
  await pages.look('calls-list-no-message');

  const without = (c) => !c.no_message;
  await apply_hide_box(page, press, true);
  report.equal(`${screen}: hidden: the judged rows are gone, the others stay`,
    by_number(await rows(page)), by_number(await listed_calls(page, data, config, without)));
  report.equal(`${screen}: hidden: kept in the sort rules file`, hide_line(), 'list_hide_no_message=1');
  report.equal(`${screen}: hidden: the summary as before`, await page.textContent('table.calls caption'),
    summary);
  await page.reload({ waitUntil: 'load' });
  report.equal(`${screen}: hidden after a reload too, the box ticked`,
    [by_number(await rows(page)).map((row) => row.number),
      await page.isChecked('input[name=hide][value=nomessage]')],
    [by_number(await listed_calls(page, data, config, without)).map((row) => row.number), true]);
  await open_filter(page, press);
  const place = await box_place(page);
  report.equal(`${screen}: the box stands with the call kinds, below them`, place,
    { with_the_kinds: true, inside: true, below_the_kinds: true });
  await pages.look('calls-list-no-message-hidden');

  await apply_hide_box(page, press, false);
  report.equal(`${screen}: cleared: the judged rows are back`,
    by_number(await rows(page)), by_number(await listed_calls(page, data, config)));
  report.equal(`${screen}: cleared: so says the sort rules file`, hide_line(), 'list_hide_no_message=0');
  return call;
}

// The step of the desktop's journey.
async function no_message(t) {
  await t.report.step('5b. calls without a message', async () => {
    await no_message_calls(t, { page: t.page, pages: t.pages, screen: 'desktop' });
  });
}

module.exports = { no_message, no_message_calls };
