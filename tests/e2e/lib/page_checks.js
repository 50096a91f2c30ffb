// page_checks.js: what every HTML page is checked for at any screen size: it fits the
// width of the window, and axe-core finds no accessibility fault of any impact.
'use strict';

const AXE_SOURCE = require.resolve('axe-core/axe.min.js');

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

// Fails on every violation, minor ones included.
async function check_accessibility(page, report, name) {
  if (!await page.evaluate(() => typeof window.axe === 'object')) {
    await page.addScriptTag({ path: AXE_SOURCE });
  }
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  report.equal(`${name}: no accessibility fault`, result.violations.map(describe), []);
}

// After a refused value's answer: the field has the focus, is marked invalid and described by
// the refusal's line, which names what was refused and stands inside the window, unscrolled
// by the reader.
async function check_refusal_in_view(page, report, what, field_selector, words) {
  const seen = await page.evaluate((selector) => {
    const field = document.querySelector(selector);
    const refusal = field && document.getElementById(field.getAttribute('aria-describedby'));
    if (!refusal) return { refusal: null };
    const box = refusal.getBoundingClientRect();
    return { focused: document.activeElement === field, invalid: field.getAttribute('aria-invalid'),
      text: refusal.textContent.trim(), top: Math.round(box.top), bottom: Math.round(box.bottom),
      window: window.innerHeight };
  }, field_selector);
  report.equal(`${what}: the field is focused, marked invalid and names its refusal`,
    [seen.focused, seen.invalid], [true, 'true']);
  report.ok(`${what}: the refusal names what was refused`, seen.text && seen.text.includes(words),
    JSON.stringify(seen.text));
  report.ok(`${what}: the refusal is in view after the answer`,
    seen.refusal !== null && seen.top >= 0 && seen.bottom <= seen.window, JSON.stringify(seen));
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

module.exports = {
  check_width, check_accessibility, target_sizes, check_target_sizes, check_refusal_in_view,
};
