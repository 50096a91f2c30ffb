// phone.js: the main pages again on a phone's screen (390 x 844, touch), a call deleted
// with a tap, recordings played to their end inside their rows, and the calls without a
// message.
'use strict';

const disk = require('../lib/disk');
const { launch, follow, Pages, title_of } = require('../lib/browser');
const { check_target_sizes, check_refusal_in_view } = require('../lib/page_checks');
const { no_message_calls } = require('./no_message');

const PHONE = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
};
const SMALLEST_TARGET = 44;  // px, the least a finger can hit reliably

async function phone_login(t, page, pages) {
  const { report, base, config } = t;
  await page.goto(`${base}${config.cgi_exe_name_amweb}`);
  await pages.look('login-form');
  await page.fill('input[name=name]', config.amw_user);
  await page.fill('input[name=password]', t.password);
  await follow(page, () => page.tap('input[type=submit]'));
  report.equal('phone: logged in to the calls list', await title_of(page), 'AnsaMat-(Web)-Calls-List');
}

// The boxes of the play and delete links of the row of a call, as laid out on the screen.
async function action_boxes(page, number) {
  return page.evaluate((n) => {
    const box = (a) => {
      if (!a) return null;
      const r = a.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
    };
    const del = [...document.querySelectorAll('a.delete')].find((a) => a.getAttribute('href').endsWith(`=${n}`));
    const row = del ? del.closest('tr') : null;
    return { delete: box(del), play: box(row && row.querySelector('a.play')) };
  }, number);
}

// The distance between two boxes: 0 when they touch or overlap.
function gap(a, b) {
  const dx = Math.max(0, a.left - b.right, b.left - a.right);
  const dy = Math.max(0, a.top - b.bottom, b.top - a.bottom);
  return Math.hypot(dx, dy);
}

async function check_touch_targets(t, page, number) {
  const { report } = t;
  const boxes = await action_boxes(page, number);
  for (const name of ['play', 'delete']) {
    const box = boxes[name];
    report.ok(`phone: the ${name} button of call ${number} is at least ${SMALLEST_TARGET} px square`,
      box && box.width >= SMALLEST_TARGET && box.height >= SMALLEST_TARGET, JSON.stringify(box));
  }
  if (boxes.play && boxes.delete) {
    const apart = gap(boxes.play, boxes.delete);
    report.ok('phone: delete stays well apart from play', apart >= SMALLEST_TARGET, `${apart} px`);
  }
}

// The first screen of the list: the menu in one row, the filter folded behind its button, and
// the newest call's card within the first third of the screen; the button opens the filter.
async function check_first_screen(t, page, pages) {
  const { report } = t;
  const screen = await page.evaluate(() => {
    const tops = [...document.querySelectorAll('nav a')].map((a) => Math.round(a.getBoundingClientRect().top));
    const card = document.querySelector('table.calls tr[id^="call"]');
    const word = document.querySelector('nav a img');
    return { menu_rows: new Set(tops).size, card_top: card && Math.round(card.getBoundingClientRect().top),
      filter_shown: document.getElementById('filter').checkVisibility(),
      word_height: word && Math.round(word.getBoundingClientRect().height), height: window.innerHeight };
  });
  report.equal('phone: the menu takes one row', screen.menu_rows, 1);
  report.ok('phone: the menu buttons keep their words at full size', screen.word_height >= 32,
    JSON.stringify(screen));
  report.equal('phone: the filter is folded', screen.filter_shown, false);
  report.ok('phone: the newest card starts within the first third of the screen',
    screen.card_top !== null && screen.card_top < screen.height / 3, JSON.stringify(screen));
  await check_target_sizes(page, report, 'phone: the filter button', 'button.fold', { count: 1 });
  await page.tap('button.fold');
  report.equal('phone: the filter button opens the filter',
    [await page.isVisible('#filter'), await page.getAttribute('button.fold', 'aria-expanded')], [true, 'true']);
  await pages.look('calls-list-filter-open');
  await page.tap('button.fold');
  report.equal('phone: and folds it again', await page.isVisible('#filter'), false);
}

// Taps the play button, seeks near the end and waits for the audio element to end.
async function play_in_row(t, page, call) {
  const { report, config } = t;
  const url = `${config.cgi_exe_name_amweb}?${config.mp3_encoder ? 'play_mp3' : 'playwave'}=${call.number}`;
  const address_before = page.url();
  await page.tap(`a.play[href="${url}"]`);
  const audio = page.locator(`td.actions audio[src$="${url.split('?')[1]}"]`);
  await audio.waitFor({ state: 'attached', timeout: 5000 });
  report.equal('in-page playback: the list stays, the player is in the row', page.url(), address_before);
  const result = await audio.evaluate((player) => new Promise((done) => {
    const timer = setTimeout(() => done({ error: 'no ended event within 30 s', time: player.currentTime }), 30000);
    const seek = () => {
      const end = player.seekable.length ? player.seekable.end(0) : 0;
      player.currentTime = Math.max(0, player.duration - 1);
      player.addEventListener('seeked', () => { player.seeked_to = player.currentTime; }, { once: true });
      player.seekable_end = end;
    };
    if (player.ended) { done({ error: 'ended before the seek', time: player.currentTime }); return; }
    if (player.readyState >= 1) seek(); else player.addEventListener('loadedmetadata', seek, { once: true });
    player.addEventListener('ended', () => {
      clearTimeout(timer);
      done({ ended: true, duration: player.duration, seekable_end: player.seekable_end, seeked_to: player.seeked_to });
    }, { once: true });
    player.addEventListener('error', () => {
      clearTimeout(timer);
      done({ error: player.error ? `${player.error.code} ${player.error.message}` : 'error' });
    }, { once: true });
  }));
  const seconds = Number(call.rec_time);
  report.ok('in-page playback: plays to its end (ended event)', result.ended === true, JSON.stringify(result));
  report.ok(`in-page playback: the whole ${seconds} s can be sought`,
    result.ended && Math.abs(result.seekable_end - seconds) < 1.5, JSON.stringify(result));
  report.ok('in-page playback: seeking moves the player near the end',
    result.ended && result.seeked_to >= result.duration - 1.5, JSON.stringify(result));
}

// The number of the summary caption: "3 new messages", "No new messages".
async function new_count(page) {
  const text = await page.textContent('table.calls caption');
  return /^No /.test(text) ? 0 : Number(text.replace(/[^0-9]/g, ''));
}

// After a recording was played to its end: its index says heard, and without a reload its
// row's picture is the heard one and the summary counts what it should (one fewer for a
// message, as before for a recording judged no message).
async function heard_after_playing(t, page, call, wanted_count, change) {
  const { report, config } = t;
  const picture = page.locator(`tr#call${call.number} td:first-child img`);
  await page.waitForFunction((n) => {
    const img = document.querySelector(`tr#call${n} td:first-child img`);
    return img && img.alt === 'Mark as new';
  }, call.number, { timeout: 5000 }).catch(() => {});
  report.equal(`played to the end: call ${call.number} is heard on disk`,
    disk.calls(t.data).find((c) => c.number === call.number).heard, true);
  report.equal('played to the end: the row shows the heard picture without a reload',
    [await picture.getAttribute('src'), await picture.getAttribute('alt')],
    [config.voice_call_pic, 'Mark as new']);
  report.equal(`played to the end: the summary counts ${change}`, await new_count(page), wanted_count);
}

async function phone(t) {
  const { report, base, data, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const browser = await launch(PHONE);
  const page = browser.page;
  const pages = new Pages(page, report, t.pages.shots_dir, 'phone-');
  try {
    await report.step('12a. phone: login and calls list', async () => {
      await phone_login(t, page, pages);
      await pages.look('calls-list');
      const call = disk.calls(data).find((c) => c.kind === 'recording');
      await check_touch_targets(t, page, call.number);
      await check_target_sizes(page, report, 'phone: the menu buttons', 'nav a', { width: 1, count: 6 });
      await check_target_sizes(page, report, 'phone: the trashcan switch and the calls log link',
        `a[href="${amweb}?trashcan"], a[href="${amweb}?callslog"]`, { count: 2 });
      await check_first_screen(t, page, pages);
    });

    await report.step('12b. phone: a recording played inside its row', async () => {
      await page.goto(`${base}${amweb}`);
      const call = disk.calls(data).find((c) => c.kind === 'recording' && !c.heard);
      const new_before = await new_count(page);
      await play_in_row(t, page, call);
      await heard_after_playing(t, page, call, new_before - 1, 'one fewer');
      await pages.look('calls-list-playing');
      // Played to its end once more, now heard: it stays heard (no toggle), nothing counts.
      await page.goto(`${base}${amweb}`);
      await play_in_row(t, page, call);
      await heard_after_playing(t, page, call, new_before - 1, 'one fewer, once');
    });

    await report.step('12c. phone: a call without a message, played to its end', async () => {
      const call = await no_message_calls(t, { page, pages, screen: 'phone' });
      if (!call) return;
      await page.goto(`${base}${amweb}`);
      const new_before = await new_count(page);
      await play_in_row(t, page, call);
      // It was never counted among the new messages.
      await heard_after_playing(t, page, call, new_before, 'as before');
    });

    await report.step('12d. phone: a call moved to the trashcan with a tap, the trashcan', async () => {
      await page.goto(`${base}${amweb}`);
      const call = disk.calls(data).find((c) => c.kind === 'data');
      const link = `a.delete[href$="=${call.number}"]`;
      await follow(page, () => page.tap(link));
      report.ok(`phone: call ${call.number} moved to the trashcan`,
        disk.calls(config.trashcan_path).some((c) => c.number === call.number));
      await follow(page, () => page.tap(`a[href="${amweb}?trashcan"]`));
      await pages.look('trashcan');
      await follow(page, () => page.tap(`a[href="${amweb}?ask_del_trash"]`));
      await check_target_sizes(page, report, 'phone: Yes and No of the emptying question', '.answer',
        { count: 2 });
      await pages.look('trashcan-empty-question');
      await follow(page, () => page.tap('a.answer:text-is("No")'));
      await follow(page, () => page.tap(`nav.back a[href="${amweb}?trashcan"]`));
    });

    await report.step('12e. phone: the other pages', async () => {
      const visits = [
        ['calls-log', `${amweb}?callslog`],
        ['ansamat-nam', config.cgi_exe_name_caller],
        ['caller-form', `${config.cgi_exe_name_caller}?editcaller=0`],
        ['ansamat-prt', config.cgi_exe_name_ports],
        ['ansamat-act', config.cgi_exe_name_remote],
        ['configuration', config.cgi_exe_name_config],
      ];
      for (const [name, url] of visits) {
        await page.goto(`${base}${url}`);
        await pages.look(name);
      }
      // A refused value far down the page: the answer opens at its row, not at the top.
      await page.goto(`${base}${config.cgi_exe_name_config}`);
      const last = page.locator('table.options input[type=text]').last();
      const last_id = await last.getAttribute('id');
      await last.fill('„Gruß“ – 5');
      await follow(page, () => page.tap(`tr:has(#${last_id}) input[type=submit]`));
      await check_refusal_in_view(page, report, 'phone: the last option refused', `#${last_id}`, '„ “ –');
      await pages.look('configuration-refused');
      // The caller form's refusal beside its field, which has the focus.
      await page.goto(`${base}${config.cgi_exe_name_caller}?editcaller=0`);
      await page.fill('#number', '0309');
      await page.fill('#name', '„Anna“');
      await follow(page, () => page.tap('input[type=submit][value=Save]'));
      await check_refusal_in_view(page, report, 'phone: the caller form refused', '#name', '„ “');
      await pages.look('caller-form-refused');
      await follow(page, () => page.tap(`a[href="${amweb}?logout"]`));
      await pages.look('logout');
      report.equal('phone: no request failed', pages.bad_responses, []);
    });
  } finally {
    await browser.close();
  }
}

module.exports = { phone };
