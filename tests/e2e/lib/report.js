// report.js: named checks that print one line each and count passes and failures.
'use strict';

const util = require('util');

function show(value) {
  return util.inspect(value, { breakLength: Infinity, maxStringLength: 300 });
}

class Report {
  constructor(label) {
    this.label = label;
    this.passed = 0;
    this.failed = 0;
  }

  ok(name, condition, detail) {
    if (condition) {
      this.passed++;
      console.log(`ok   ${name}`);
    } else {
      this.failed++;
      console.log(`FAIL ${name}${detail === undefined ? '' : `: ${detail}`}`);
    }
    return Boolean(condition);
  }

  equal(name, actual, expected) {
    const same = util.isDeepStrictEqual(actual, expected);
    return this.ok(name, same, same ? undefined : `got ${show(actual)}, want ${show(expected)}`);
  }

  // A step is a group of checks; an exception (a timeout, a missing element) fails the
  // step with its message and lets the next steps run.
  async step(name, body) {
    console.log(`\n-- ${name}`);
    try {
      await body();
    } catch (error) {
      this.ok(`${name}: runs to its end`, false, error && error.message ? error.message.split('\n')[0] : error);
    }
  }

  summary() {
    return `${this.label}: ${this.passed} passed, ${this.failed} failed`;
  }
}

module.exports = { Report };
