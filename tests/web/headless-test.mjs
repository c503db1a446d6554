// The web build's engine and game under node, as the headless host: each shipped level played
// by the autoplayer from its start, several at once, must end completed, as it does natively.
//
//   node tests/web/headless-test.mjs [build/web-headless/bridgewood.js]
//
// Prints one line per level and "node: N passed, M failed"; exits non-zero when one fails.
import { execFile } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const program = resolve(process.argv[2] || join(root, 'build/web-headless/bridgewood.js'));
const levels = readdirSync(join(root, 'content/levels')).filter((f) => f.endsWith('.json')).length;
const data = mkdtempSync(join(tmpdir(), 'bridgewood-node-'));

function play(level) {
  const args = [program, '--headless', '--frames', '6000', '--input', 'autoplay', '--level',
                String(level), '--content', join(root, 'content'), '--data-dir', join(data, String(level))];
  return new Promise((done) => {
    execFile(process.execPath, args, { timeout: 600000, maxBuffer: 1 << 24 }, (error, stdout, stderr) => {
      const end = new RegExp(`^frame \\d+ level ${level} (completed|failed)$`, 'm').exec(stdout);
      done({ level, ok: !error && end && end[1] === 'completed',
             why: error ? `exit ${error.code}: ${stderr.trim().split('\n').pop()}` : end ? end[0] : 'no end within 6000 frames' });
    });
  });
}

let passed = 0, failed = 0;
try {
  const queue = [...Array(levels).keys()];
  const workers = Array.from({ length: 4 }, async () => {
    while (queue.length) {
      const r = await play(queue.shift());
      if (r.ok) ++passed; else ++failed;
      console.log(`${r.ok ? 'ok  ' : 'FAIL'}  level ${r.level}: ${r.why}`);
    }
  });
  await Promise.all(workers);
} finally {
  rmSync(data, { recursive: true, force: true });
}
console.log(`node: ${passed} passed, ${failed} failed`);
process.exit(failed || passed === 0 ? 1 : 0);
