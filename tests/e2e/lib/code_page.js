// code_page.js: the answering machine's code page 437 text as a browser should show it.
//
// The pages write every byte of 0x80 and above as the reference of its character, so what
// a person sees is the file's text decoded in code page 437. The mapping is the published
// one the unit tests check the programs' tables against.
'use strict';

const fs = require('fs');
const path = require('path');

const MAPPING = path.join(__dirname, '..', '..', 'unit', 'data', 'cp437.txt');

const upper_half = (() => {
  const table = new Map();
  for (const line of fs.readFileSync(MAPPING, 'latin1').split('\n')) {
    const [byte, character] = line.split('\t');
    if (line.startsWith('#') || character === undefined) continue;
    table.set(String.fromCharCode(parseInt(byte, 16)), String.fromCodePoint(parseInt(character, 16)));
  }
  return table;
})();

// A text read from the machine's files as latin1 (one character per byte), as shown.
function shown(cp437_text) {
  return [...cp437_text].map((c) => upper_half.get(c) || c).join('');
}

// The bytes the machine's files hold for a text typed in a form (as latin1, for comparing).
function stored(text) {
  const bytes = new Map([...upper_half].map(([byte, character]) => [character, byte]));
  return [...text].map((c) => (c.charCodeAt(0) < 0x80 ? c : bytes.get(c))).join('');
}

module.exports = { shown, stored };
