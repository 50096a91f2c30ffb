// page_checks.js: what every HTML page is checked for at any screen size: it fits the
// width of the window, and axe-core finds no critical, serious or moderate accessibility
// fault (minor ones are printed).
'use strict';

const AXE_SOURCE = require.resolve('axe-core/axe.min.js');
const BLOCKING = ['critical', 'serious', 'moderate'];

// No page may make the reader scroll sideways: it is no wider than the screen the browser
// was given (a phone's browser would otherwise zoom out to show it whole).
async function check_width(page, report, name) {
  const screen = page.viewportSize().width;
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  report.ok(`${name}: no wider than the screen (${screen} px)`, width <= screen, `page ${width} px`);
}

function describe(violation) {
  const targets = violation.nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', ');
  return `${violation.impact} ${violation.id} (${violation.nodes.length}x: ${targets})`;
}

// Fails on critical, serious and moderate violations; prints the minor ones so they are seen.
async function check_accessibility(page, report, name) {
  if (!await page.evaluate(() => typeof window.axe === 'object')) {
    await page.addScriptTag({ path: AXE_SOURCE });
  }
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const blocking = result.violations.filter((v) => BLOCKING.includes(v.impact));
  report.equal(`${name}: no critical, serious or moderate accessibility fault`, blocking.map(describe), []);
  for (const violation of result.violations.filter((v) => !BLOCKING.includes(v.impact))) {
    console.log(`     note ${name}: ${describe(violation)}`);
  }
}

// The laid-out size of every element that matches, with its text: what a finger has to hit.
async function target_sizes(page, selector) {
  return page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => {
    const r = e.getBoundingClientRect();
    return { text: (e.value || e.textContent || e.getAttribute('href') || '').trim(),
      width: Math.round(r.width), height: Math.round(r.height) };
  }), selector);
}

// Checks that the targets are there and each at least the given size.
async function check_target_sizes(page, report, what, selector, { width = 44, height = 44, count } = {}) {
  const sizes = await target_sizes(page, selector);
  const small = sizes.filter((size) => size.width < width || size.height < height);
  report.ok(`${what}: ${count === undefined ? 'some' : count} found, each at least ${width} x ${height} px`,
    sizes.length > 0 && (count === undefined || sizes.length === count) && small.length === 0,
    JSON.stringify(sizes));
}

module.exports = { check_width, check_accessibility, target_sizes, check_target_sizes };
