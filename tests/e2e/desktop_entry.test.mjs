// The desktop entry the package installs: valid for the desktop's menus, and
// named, described and found by keyword in each of the front-end's languages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { repoRoot } from './support/world.mjs';

const entryPath = path.join(repoRoot, 'src/app/lumox.desktop');

function entryKeys(text) {
  const keys = new Map();
  for (const line of text.split('\n')) {
    const match = /^([A-Za-z]+(?:\[[A-Za-z_@]+\])?)=(.*)$/.exec(line);
    if (match) keys.set(match[1], match[2]);
  }
  return keys;
}

test('the desktop entry passes desktop-file-validate', () => {
  assert.equal(execFileSync('desktop-file-validate', [entryPath], { encoding: 'utf8' }), '');
});

test('the desktop entry has a comment, a generic name and keywords in every language of the front-end', () => {
  const keys = entryKeys(fs.readFileSync(entryPath, 'utf8'));
  for (const key of ['GenericName', 'Comment', 'Keywords']) {
    assert.ok(keys.get(key), `${key} in the default language`);
    for (const locale of ['zh_CN', 'zh_TW', 'ja', 'ko']) {
      const value = keys.get(`${key}[${locale}]`);
      assert.ok(value && value !== keys.get(key), `${key}[${locale}] translated`);
    }
  }
  assert.ok(keys.get('Keywords').split(';').includes('proxy'));
});
