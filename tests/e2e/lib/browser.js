// browser.js: Debian's Chromium driven by playwright-core, and what every page is checked for.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { check_width, check_accessibility } = require('./page_checks');

const CHROMIUM_ARGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

function chromium_on_path() {
  return execFileSync('which', ['chromium'], { encoding: 'utf8' }).trim();
}

// A fresh, empty profile for every run, so no cache or earlier state takes part. The screen
// is a desktop's unless the options say otherwise (a phone's size, touch).
async function launch(screen = { viewport: { width: 1280, height: 800 } }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'amw-e2e-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromium_on_path(),
    args: CHROMIUM_ARGS,
    headless: true,
    timeout: 60000,
    ...screen,
  });
  context.setDefaultTimeout(10000);
  context.setDefaultNavigationTimeout(20000);
  const page = context.pages()[0] || await context.newPage();
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, page, close };
}

// Follows a link or submits a form and waits for the page that answers.
async function follow(page, action) {
  const [response] = await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), action()]);
  return response;
}

// The request of a change that the server answered by sending the browser on: its address,
// status and Location; null when the page came without a redirect.
async function change_request(response) {
  const first = response && response.request().redirectedFrom();
  if (!first) return null;
  const answer = await first.response();
  return { url: first.url(), status: answer.status(), location: answer.headers().location };
}

// Saves a full-page screenshot for a reviewer and checks that the page is whole: every
// picture loaded and the stylesheet applied; that it fits the window and passes axe-core.
// A prefix names the screenshots of a second screen size ("phone-").
class Pages {
  constructor(page, report, shots_dir, prefix = '') {
    this.page = page;
    this.report = report;
    this.shots_dir = shots_dir;
    this.prefix = prefix;
    this.count = 0;
    this.bad_responses = [];
    page.on('response', (response) => {
      if (response.status() >= 400) this.bad_responses.push(`${response.status()} ${response.url()}`);
    });
  }

  async look(name, { stylesheet = true } = {}) {
    const page = this.page;
    await page.evaluate(() => Promise.all([...document.images].map((img) => (img.complete
      ? null : new Promise((done) => { img.onload = done; img.onerror = done; })))));
    const broken = await page.evaluate(() => [...document.images]
      .filter((img) => !(img.naturalWidth > 0)).map((img) => img.getAttribute('src')));
    this.report.equal(`${name}: every picture loads`, broken, []);
    if (stylesheet) {
      const rules = await page.evaluate(() => [...document.styleSheets]
        .filter((sheet) => sheet.href && sheet.href.endsWith('/amw.css'))
        .map((sheet) => sheet.cssRules.length));
      this.report.ok(`${name}: stylesheet applied`, rules.length === 1 && rules[0] > 0, `sheets ${rules}`);
      // The pages without stylesheet are the browser's own audio player, not ours.
      await check_width(page, this.report, name);
      await check_accessibility(page, this.report, name);
    }
    this.count++;
    const file = path.join(this.shots_dir,
      `${this.prefix}${String(this.count).padStart(2, '0')}-${name}.png`);
    await page.screenshot({ path: file, fullPage: true });
    // The same page at night: the dark colours pass axe too, and a reviewer sees them.
    if (stylesheet) {
      await page.emulateMedia({ colorScheme: 'dark' });
      await check_accessibility(page, this.report, `${name} (dark)`);
      await page.screenshot({ path: file.replace(/\.png$/, '-dark.png'), fullPage: true });
      await page.emulateMedia({ colorScheme: 'light' });
    }
  }
}

// The page's title without the count of new messages that amw.js puts before the calls list's
// title ("(3) "): the page's own title, whenever the count arrives.
async function title_of(page) {
  return (await page.title()).replace(/^\(\d+\) /, '');
}

module.exports = { launch, follow, change_request, Pages, title_of };
