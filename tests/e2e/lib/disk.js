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

// Every call of a directory with the fields of its index file and its kind as the calls
// list shows it.
function calls(dir) {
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
      return {
        index_file: name,
        number: field(6).slice(4, 8),
        caller: field(1), date: field(2), time: field(3), rec_time: field(4),
        target: field(5), heard: field(7) !== '0', kind, lines,
      };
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
  lines_of, web_config, call_files, find_call_file, calls, table_entry, sha256, stamp,
  log_count, session_tokens,
};
