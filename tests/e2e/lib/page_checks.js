// page_checks.js: what every HTML page is checked for at any screen size: it fits the
// width of the window, and axe-core finds no critical or serious accessibility fault.
'use strict';

const AXE_SOURCE = require.resolve('axe-core/axe.min.js');
const BLOCKING = ['critical', 'serious'];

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

// Fails on critical and serious violations; prints the others so they are seen.
async function check_accessibility(page, report, name) {
  if (!await page.evaluate(() => typeof window.axe === 'object')) {
    await page.addScriptTag({ path: AXE_SOURCE });
  }
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const blocking = result.violations.filter((v) => BLOCKING.includes(v.impact));
  report.equal(`${name}: no critical or serious accessibility fault`, blocking.map(describe), []);
  for (const violation of result.violations.filter((v) => !BLOCKING.includes(v.impact))) {
    console.log(`     note ${name}: ${describe(violation)}`);
  }
}

module.exports = { check_width, check_accessibility };
