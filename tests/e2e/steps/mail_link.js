// mail_link.js: the link of a new-message mail opens the calls list at that message's row.
'use strict';

const path = require('path');
const crypto = require('crypto');
const disk = require('../lib/disk');

// The mail's link id of a call: the first 16 hex digits of the SHA-256 of its identity.
function link_id(data, call) {
  return crypto.createHash('sha256').update(Buffer.from(disk.identity(data, call), 'latin1'))
    .digest('hex').slice(0, 16);
}

async function mail_link(t) {
  const { page, report, pages, data, base, config } = t;

  await report.step('10. the mail\'s link opens its message', async () => {
    const recordings = disk.calls(data).filter((call) => call.kind === 'recording');
    // The oldest message: with the newest first it stands on a later page, far down.
    const call = recordings[0];
    report.ok('mail link: a message on disk', call !== undefined, path.join(data, 'call*.idx'));
    await page.goto(`${base}${config.cgi_exe_name_amweb}?call=${call.number}` +
      `&id=${link_id(data, call)}`);
    const landed = new URL(page.url());
    report.equal('mail link: the list at the row\'s anchor', landed.hash, `#call${call.number}`);
    const row = page.locator(`#call${call.number}`);
    const box = await row.boundingBox();
    const view = page.viewportSize();
    report.ok('mail link: the message\'s row is in view',
      box !== null && box.y >= 0 && box.y + box.height <= view.height, JSON.stringify(box));
    report.ok('mail link: the row is the message\'s',
      (await row.textContent()).includes(call.date), call.date);
    await pages.look('mail-link-row');

    await page.goto(`${base}${config.cgi_exe_name_amweb}?call=${call.number}&id=0000000000000000`);
    report.ok('mail link: an id of no call says the call is no longer there',
      (await page.textContent('#notice')).includes('That call is no longer there'));
  });
}

module.exports = { mail_link };
