// playback.js: a recording played as WAV and as MP3 in the browser's own audio player.
'use strict';

const fs = require('fs');
const disk = require('../lib/disk');
const { follow } = require('../lib/browser');

const WAV_TYPES = ['audio/x-wav', 'audio/wav'];
const MP3_TYPES = ['audio/mp3', 'audio/mpeg'];

// Fetches a URL from inside the page and returns its type, disposition and a digest of
// its bytes.
async function fetch_in_page(page, url) {
  return page.evaluate(async (address) => {
    const response = await fetch(address);
    const bytes = await response.arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return {
      type: response.headers.get('content-type'),
      disposition: response.headers.get('content-disposition'),
      sha256: [...digest].map((b) => b.toString(16).padStart(2, '0')).join(''),
    };
  }, url);
}

// Puts an <audio> element with the URL into the page and waits for its duration.
async function audio_duration(page, url) {
  const [response, result] = await Promise.all([
    page.waitForResponse((r) => r.url().endsWith(url), { timeout: 15000 }),
    page.evaluate((src) => new Promise((done) => {
      const audio = document.createElement('audio');
      audio.controls = true;
      audio.preload = 'metadata';
      audio.onloadedmetadata = () => done({ duration: audio.duration });
      audio.onerror = () => done({ error: audio.error ? `${audio.error.code} ${audio.error.message}` : 'error' });
      setTimeout(() => done({ error: 'no metadata within 10 s' }), 10000);
      audio.src = src;
      document.body.appendChild(audio);
    }), url),
  ]);
  return { type: response.headers()['content-type'], ...result };
}

function near(duration, seconds) {
  return typeof duration === 'number' && duration > 0 && Math.abs(duration - seconds) < 1.5;
}

async function playback(t) {
  const { page, report, pages, data, base, config } = t;
  const amweb = config.cgi_exe_name_amweb;
  const call = disk.calls(data).find((c) => c.kind === 'recording');
  const n = call.number;
  const seconds = Number(call.rec_time);
  const wav = disk.find_call_file(data, n, 'wav');

  await report.step(`4a. call ${n} played as WAV`, async () => {
    await page.goto(`${base}${amweb}`);
    const wav_url = `${amweb}?playwave=${n}`;
    const fetched = await fetch_in_page(page, wav_url);
    report.ok('WAV: content type', WAV_TYPES.includes(fetched.type), fetched.type);
    report.equal('WAV: file name', fetched.disposition, `inline; filename=CALL${n}.WAV`);
    report.equal('WAV: the bytes of the recording on disk', fetched.sha256, disk.sha256(wav));
    const audio = await audio_duration(page, wav_url);
    report.ok(`WAV: the audio element plays ${seconds} s`, near(audio.duration, seconds), JSON.stringify(audio));
    const response = await page.goto(`${base}${wav_url}`);
    report.ok('WAV: opened by the browser as audio', WAV_TYPES.includes(response.headers()['content-type']));
    await pages.look('play-wav', { stylesheet: false });
  });

  await report.step(`4b. call ${n} played as MP3 made by the encoder`, async () => {
    // As a browser without script sees it: the link opens the recording.
    await page.route('**/amw.js', (route) => route.abort());
    await page.goto(`${base}${amweb}`);
    report.equal('MP3: none on disk before the first playback', disk.find_call_file(data, n, 'mp3'), null);
    const play_link = `${amweb}?play_mp3=${n}`;
    const response = await follow(page, () => page.click(`a[href="${play_link}"]`));
    await page.unroute('**/amw.js');
    report.ok('MP3: content type', MP3_TYPES.includes(response.headers()['content-type']), response.headers()['content-type']);
    await pages.look('play-mp3', { stylesheet: false });
    const mp3 = disk.find_call_file(data, n, 'mp3');
    report.ok('MP3: made on disk by the first playback', mp3 !== null && fs.statSync(mp3).size > 0);
    if (mp3 === null) return;
    const head = fs.readFileSync(mp3).subarray(0, 3);
    report.ok('MP3: the file is MP3', head.toString('latin1') === 'ID3' || (head[0] === 0xff && (head[1] & 0xe0) === 0xe0));
    report.equal('MP3: encoder run once', disk.log_count(data, 'MP3 do not exist - creating...'), 1);
    const made = disk.stamp(mp3);

    await page.goto(`${base}${amweb}`);
    const audio = await audio_duration(page, play_link);
    report.ok(`MP3: the audio element plays ${seconds} s`, near(audio.duration, seconds), JSON.stringify(audio));
    report.ok('MP3: content type for the audio element', MP3_TYPES.includes(audio.type), audio.type);
    const fetched = await fetch_in_page(page, play_link);
    report.equal('MP3: the bytes of the MP3 file on disk', fetched.sha256, disk.sha256(mp3));
    report.equal('MP3: file name', fetched.disposition, `inline; filename=CALL${n}.MP3`);
    report.equal('MP3: later playbacks leave the file as it was', disk.stamp(mp3), made);
    report.equal('MP3: later playbacks run no encoder', disk.log_count(data, 'MP3 do not exist - creating...'), 1);
  });
  return n;
}

module.exports = { playback };
