// Serves a folder on the loopback: node scripts/web-server.mjs DIR [PORT]. Prints
// "serving DIR at http://127.0.0.1:PORT/" once it listens (PORT 0 takes a free one) and runs
// until it is stopped. Only files inside DIR are served, and only to GET and HEAD.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
};

export function serve(dir, port = 8080, host = '127.0.0.1') {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(root, path));
    let stat = null;
    if (file === root || file.startsWith(root + sep)) {
      try {
        stat = statSync(file);
      } catch {}
    }
    if (!stat || !stat.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    res.writeHead(200, {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
    });
    if (req.method === 'HEAD') res.end();
    else createReadStream(file).pipe(res);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir, port = '8080'] = process.argv.slice(2);
  if (!dir || !/^\d+$/.test(port) || +port > 65535) {
    console.error('usage: node scripts/web-server.mjs DIR [PORT]');
    process.exit(2);
  }
  serve(dir, +port)
    .then((server) => {
      console.log(`serving ${dir} at http://127.0.0.1:${server.address().port}/`);
    })
    .catch((e) => {
      console.error(`web-server: cannot listen on 127.0.0.1:${port}: ${e.message}`);
      process.exit(1);
    });
}
