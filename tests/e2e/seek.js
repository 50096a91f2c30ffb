// seek.js: seeking in a recording, as WAV and as MP3, in Chromium's own audio element, through
// whichever web server serves the programs; and the parts the programs answer by themselves.
//
//   node seek.js --base http://127.0.0.1:PORT --data DIR [--password PW]
//
// Logs in with the account of DIR's ansamatweb.cfg when the calls list asks for it. Prints one
// line per check and a closing "seek: N passed, N failed"; the exit code is 1 when one failed.
'use strict';

const fs = require('fs');
const { parseArgs } = require('util');
const disk = require('./lib/disk');
const { Report } = require('./lib/report');
const { launch, title_of } = require('./lib/browser');
const { submit_login, LOGIN_TITLE } = require('./steps/session');

// Plays the URL in an <audio> element, seeks to three quarters of its length and reports
// where it stands once the browser says it has sought.
async function seek_in_audio(page, url) {
  return page.evaluate((src) => new Promise((done) => {
    const audio = document.createElement('audio');
    const fail = (why) => done({ error: why });
    const timer = setTimeout(() => fail('no seek within 15 s'), 15000);
    audio.preload = 'auto';
    audio.onerror = () => fail(audio.error ? `${audio.error.code} ${audio.error.message}` : 'error');
    audio.onloadedmetadata = () => {
      const target = audio.duration * 0.75;
      audio.onseeked = () => {
        clearTimeout(timer);
        const seekable = audio.seekable.length ? audio.seekable.end(audio.seekable.length - 1) : 0;
        done({ duration: audio.duration, target, at: audio.currentTime, seekable });
      };
      audio.currentTime = target;
    };
    audio.src = src;
    document.body.appendChild(audio);
  }), url);
}

// A fetch with a Range header: the status, Content-Range and the bytes as hex.
async function fetch_range(page, url, range) {
  return page.evaluate(async ([address, wanted]) => {
    const response = await fetch(address, { headers: { Range: wanted }, cache: 'no-store' });
    const bytes = new Uint8Array(await response.arrayBuffer());
    return {
      status: response.status,
      range: response.headers.get('content-range'),
      hex: [...bytes].map((b) => b.toString(16).padStart(2, '0')).join(''),
    };
  }, [url, range]);
}

async function main() {
  const { values } = parseArgs({ options: {
    base: { type: 'string' }, data: { type: 'string' }, password: { type: 'string' },
  } });
  for (const name of ['base', 'data']) {
    if (!values[name]) throw new Error(`--${name} is required`);
  }
  const { base, data } = values;
  const config = disk.web_config(data);
  const amweb = config.cgi_exe_name_amweb;
  const report = new Report('seek');
  const browser = await launch();
  const page = browser.page;
  try {
    await page.goto(`${base}${amweb}`);
    if (await title_of(page) === LOGIN_TITLE) await submit_login(page, config.amw_user, values.password);
    // A recording of some seconds, so that three quarters of it is well past the start.
    const call = disk.calls(data).find((c) => c.kind === 'recording' && Number(c.rec_time) >= 4);
    const n = call.number;
    for (const form of [{ name: 'WAV', key: 'playwave', extension: 'wav' },
      { name: 'MP3', key: 'play_mp3', extension: 'mp3' }]) {
      await report.step(`seeking in call ${n} as ${form.name}`, async () => {
        const url = `${amweb}?${form.key}=${n}`;
        const statuses = [];
        const listen = (response) => { if (response.url().endsWith(url)) statuses.push(response.status()); };
        page.on('response', listen);
        const sought = await seek_in_audio(page, url);
        page.off('response', listen);
        report.ok(`${form.name}: the audio element seeks to three quarters`,
          !sought.error && Math.abs(sought.at - sought.target) < 0.5, JSON.stringify(sought));
        report.ok(`${form.name}: seekable to its end`,
          !sought.error && Math.abs(sought.seekable - sought.duration) < 0.5, JSON.stringify(sought));
        report.ok(`${form.name}: the browser's requests answered in part (206)`, statuses.includes(206),
          JSON.stringify(statuses));
        const file = disk.find_call_file(data, n, form.extension);
        const bytes = fs.readFileSync(file);
        const part = await fetch_range(page, url, 'bytes=100-199');
        report.equal(`${form.name}: bytes=100-199 is 206 with its Content-Range`,
          [part.status, part.range], [206, `bytes 100-199/${bytes.length}`]);
        report.equal(`${form.name}: bytes=100-199 are those of the file on disk`, part.hex,
          bytes.subarray(100, 200).toString('hex'));
        const tail = await fetch_range(page, url, 'bytes=-16');
        report.equal(`${form.name}: bytes=-16 are the file's last 16`, [tail.status, tail.hex],
          [206, bytes.subarray(bytes.length - 16).toString('hex')]);
        const past = await fetch_range(page, url, `bytes=${bytes.length}-`);
        report.equal(`${form.name}: a range past the end is 416`, [past.status, past.range],
          [416, `bytes */${bytes.length}`]);
      });
    }
  } finally {
    await browser.close();
  }
  console.log(report.summary());
  process.exitCode = report.failed > 0 ? 1 : 0;
}

main().catch((error) => {
  console.log(`FAIL seek: ${error.stack || error}`);
  console.log('seek: 0 passed, 1 failed');
  process.exitCode = 1;
});
