// disk.js: reads the answering machine's files the way a person would check them by hand.
//
// The files hold code page 437 text; they are read as latin1 so that every byte maps to
// one character and comparisons are byte for byte.
'use strict';

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

function lines_of(file) {
  const text = fs.readFileSync(file, 'latin1');
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The key=value lines of ansamatweb.cfg, the values the pages are built from.
function web_config(dir) {
  const config = {};
  for (const line of lines_of(path.join(dir, 'ansamatweb.cfg'))) {
    const at = line.indexOf('=');
    if (line.startsWith('#') || at < 0) continue;
    config[line.slice(0, at)] = line.slice(at + 1);
  }
  return config;
}

// The files of one call in a directory, found without regard to case as the programs do.
function call_files(dir, number) {
  const pattern = new RegExp(`^call${number}\\.(idx|wav|alw|mp3)$`, 'i');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).filter((name) => pattern.test(name)).sort();
}

function find_call_file(dir, number, extension) {
  const wanted = `call${number}.${extension}`.toLowerCase();
  const name = fs.readdirSync(dir).find((entry) => entry.toLowerCase() === wanted);
  return name === undefined ? null : path.join(dir, name);
}

// What tells a call from every other, as amw_notify keeps it: its number, date, time, caller
// (bytes as on disk) and its recording's size (empty without a WAV), separated by 0x1F.
function identity(dir, call) {
  let size = '';
  const wav = call.rec_time !== '0' ? find_call_file(dir, call.number, 'wav') : null;
  if (wav) size = String(fs.statSync(wav).size);
  return [call.number, call.date, call.time, call.caller, size].join('\x1f');
}

// The text of a line of amw_notify's files: "\\" and "\xNN" stand for a byte.
function line_unescaped(text) {
  return text.replace(/\\(\\|x([0-9a-f]{2}))/g,
    (escape, what, hex) => (hex ? String.fromCharCode(parseInt(hex, 16)) : '\\'));
}

// The identities of the calls whose recordings amw_notify judged to hold no message, from
// amw_judged.dat of a data directory: "judged no_message <reason> <ms> <ms> <ms> <identity>";
// none while the file is missing or does not end with the count of its lines.
function judged_no_message(data_dir) {
  const file = path.join(data_dir, 'amw_judged.dat');
  if (!fs.existsSync(file)) return new Set();
  const lines = lines_of(file);
  const judged = lines.slice(1, -1);
  if (lines[0] !== 'amw_judged 1' || lines[lines.length - 1] !== `end ${judged.length}`) return new Set();
  return new Set(judged.filter((line) => line.startsWith('judged no_message '))
    .map((line) => line_unescaped(line.split(' ').slice(6).join(' '))));
}

// Every call of a directory with the fields of its index file and its kind as the calls
// list shows it; a recording judged to hold no message says so (no_message), by the judged
// file of the data directory, which is dir itself unless dir is the trashcan.
function calls(dir, { data_dir = dir } = {}) {
  const silent = judged_no_message(data_dir);
  return fs.readdirSync(dir)
    .filter((name) => /^call\d{4}\.idx$/i.test(name))
    .sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase()))
    .map((name) => {
      const lines = lines_of(path.join(dir, name));
      const field = (n) => (lines[n - 1] === undefined ? '' : lines[n - 1]);
      const voice = field(8) === '0';
      const recorded = field(4) !== '0';
      let kind = 'other';
      if (voice && !recorded) kind = 'voice';
      if (voice && recorded) kind = 'recording';
      if (!voice && !recorded) kind = 'data';
      const call = {
        index_file: name,
        number: field(6).slice(4, 8),
        caller: field(1), date: field(2), time: field(3), rec_time: field(4),
        target: field(5), heard: field(7) !== '0', kind, lines,
      };
      call.no_message = kind === 'recording' && silent.has(identity(dir, call));
      return call;
    });
}

function table_entry(file, key) {
  return lines_of(file).find((line) => line.split('|')[0] === key);
}

function sha256(file) {
  return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

function stamp(file) {
  const stat = fs.statSync(file, { bigint: true });
  return { ino: stat.ino.toString(), mtime_ns: stat.mtimeNs.toString(), size: stat.size.toString() };
}

// How many lines of the front end's activity log contain a text.
function log_count(dir, text) {
  const log = path.join(dir, 'ansamatweb.log');
  if (!fs.existsSync(log)) return 0;
  return lines_of(log).filter((line) => line.includes(text)).length;
}

// The session tokens: the .sem files of the data directory other than the trashcan switch.
function session_tokens(dir) {
  return fs.readdirSync(dir).filter((name) => name.endsWith('.sem') && name !== 'trashcan.sem');
}

module.exports = {
  lines_of, web_config, call_files, find_call_file, identity, calls, table_entry, sha256, stamp,
  log_count, session_tokens,
};
