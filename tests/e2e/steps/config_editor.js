// config_editor.js: one option of ansamat.cfg changed through its form.
'use strict';

const fs = require('fs');
const path = require('path');
const { follow, change_request, title_of } = require('../lib/browser');

const OPTION = 'greeting_text';
// Quotes, commas, backslashes, a colon and runs of spaces: everything a browser encodes.
const VALUE = 'Hallo, hier ist "AnsaMat",  Ansage in c:\\ansamat\\wav\\ - bitte  sprechen';

async function config_editor(t) {
  const { page, report, pages, data, base, config } = t;
  const cfg = path.join(data, 'ansamat.cfg');
  const old = path.join(data, 'am-cfg.old');
  const read = (file) => fs.readFileSync(file, 'latin1');
  const field = `input[type=text][name="${OPTION}"]`;

  await report.step(`10. option ${OPTION} changed in the configuration page`, async () => {
    await page.goto(`${base}${config.cgi_exe_name_amweb}`);
    await follow(page, () => page.click(`a:has(img[src="${config.menu_config_pic}"])`));
    report.equal('configuration: title', await title_of(page), 'Ansamat-(Web)-Configuration');
    const original = read(cfg);
    const original_line = original.split('\r\n').find((line) => line.startsWith(`${OPTION}=`));
    report.equal('configuration: the field shows the value on disk',
      await page.inputValue(field), original_line.slice(OPTION.length + 1));
    await pages.look('configuration');

    await page.fill(field, VALUE);
    // The page opens each option's form inside its table row, so the browser keeps the
    // field and its button in that row rather than inside the form element.
    const row = page.locator('tr', { has: page.locator(field) });
    const id = await page.getAttribute(field, 'id');  // "optionN": the option's row
    const response = await follow(page, () => row.locator('input[type=submit]').click());
    const change = await change_request(response);
    const sent = response.request().redirectedFrom();
    report.equal('configuration: the form posts the one option',
      sent && [sent.method(), sent.postData().startsWith(`${OPTION}=`), new URL(sent.url()).search],
      ['POST', true, '']);
    report.equal('configuration: answered 303 to "saved" at the option\'s row',
      change && [change.status, change.location],
      [303, `${config.cgi_exe_name_config}?saved=${id.slice(6)}#${id}`]);
    report.equal('configuration: "Saved" under the row, with the line as the file holds it',
      (await page.textContent('td.notice')).trim(), `Saved: ${OPTION}=${VALUE}`);
    report.ok('configuration: the notice stands right under its option',
      await page.evaluate((i) => document.getElementById(i).closest('tr').nextElementSibling
        .querySelector('td.notice') !== null, id));
    report.equal('configuration: ansamat.cfg holds the value exactly as typed, the rest unchanged',
      read(cfg), original.replace(`${original_line}\r\n`, `${OPTION}=${VALUE}\r\n`));
    report.equal('configuration: am-cfg.old holds the file as it was', fs.existsSync(old) && read(old), original);
    report.equal('configuration: the page shows the value unchanged', await page.inputValue(field), VALUE);
    await pages.look('configuration-changed');
  });
}

module.exports = { config_editor };
