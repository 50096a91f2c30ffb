// calls_page.js: reads the calls list as the browser shows it and says what it should show.
'use strict';

const { shown } = require('./code_page');

// The rows of the calls table, each with its call number (from its delete or move link),
// its cells and the addresses of its links and pictures.
async function rows(page) {
  return page.evaluate(() => {
    const table = [...document.querySelectorAll('table')].find((t) => t.rows.length > 0
      && t.rows[0].cells.length === 8 && t.rows[0].cells[1].textContent === 'Date');
    if (!table) return null;
    return [...table.rows].slice(1).map((row) => {
      const cells = [...row.cells];
      const hrefs = [...row.querySelectorAll('a')].map((a) => a.getAttribute('href'));
      // On a list of pages the links carry the page after the call number.
      const action = (hrefs.find((href) => /[?](move_call|askdelete)=/.test(href)) || '')
        .replace(/&page=\d+$/, '');
      const first_link = cells[0].querySelector('a');
      return {
        number: (action.match(/=(\d{4})$/) || [])[1] || null,
        picture: cells[0].querySelector('img') ? cells[0].querySelector('img').getAttribute('src') : null,
        status_link: first_link ? first_link.getAttribute('href') : null,
        date: cells[1].textContent, time: cells[2].textContent,
        // A number is its call-back link, followed by the link to its rule.
        caller: (cells[3].querySelector('a.tel') || cells[3]).textContent,
        target: cells[4].textContent, rec_time: cells[5].textContent.trim(),
        action, play: hrefs.find((href) => /[?](play_mp3|playwave)=/.test(href)) || null,
        restore: hrefs.find((href) => /[?]restore_call=/.test(href)) || null, id: row.id,
      };
    });
  });
}

// The row that the calls list should write for a call on disk.
function expected_row(call, config, { in_trashcan = false } = {}) {
  const amweb = config.cgi_exe_name_amweb;
  // A delete that cannot be undone asks first.
  const action_key = config.trashcan_path && !in_trashcan ? 'move_call' : 'askdelete';
  const row = {
    number: call.number, date: shown(call.date), time: shown(call.time), caller: shown(call.caller),
    target: shown(call.target),
    action: `${amweb}?${action_key}=${call.number}`, status_link: null, play: null,
    rec_time: '', id: `call${call.number}`,
    restore: in_trashcan ? `${amweb}?restore_call=${call.number}` : null,
  };
  if (call.kind === 'voice') row.picture = config.voice_call_pic;
  if (call.kind === 'data') row.picture = config.data_call_pic;
  if (call.kind === 'recording') {
    row.picture = call.heard ? config.voice_call_pic : config.voice_record_pic;
    row.status_link = `${amweb}?change=${call.number}`;
    // A recording judged to hold no message says so, plainly.
    row.rec_time = `${call.no_message ? 'No message, ' : ''}${call.rec_time} sec.`;
    row.play = `${amweb}?${config.mp3_encoder ? 'play_mp3' : 'playwave'}=${call.number}`;
  }
  return row;
}

// The rows the page should show for these calls.
async function expected_rows(page, calls, config, options) {
  return calls.map((call) => expected_row(call, config, options));
}

// The new messages among calls: the unheard recordings, those judged no message left out.
function new_messages(calls) {
  return calls.filter((call) => call.kind === 'recording' && !call.heard && !call.no_message).length;
}

// The calls table's caption for a count of new messages.
function summary_text(count) {
  if (count === 0) return 'No new messages';
  return `${count.toLocaleString('en-US')} new message${count === 1 ? '' : 's'}`;
}

module.exports = { rows, expected_rows, new_messages, summary_text };
