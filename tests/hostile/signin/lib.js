// The real mirvo-server on a free loopback port with a temporary database, and the requests of an
// outsider: form posts, the client's password cipher, raw sockets.
'use strict';

const { spawn } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const [binary, sourceDir] = process.argv.slice(2);
if (!binary || !sourceDir) {
  console.error('usage: node <probe>.js <mirvo-server> <source dir>');
  process.exit(2);
}

function startServer(config = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvo-hostile-'));
  fs.writeFileSync(path.join(dir, 'override.json'), JSON.stringify(config));
  const child = spawn(binary, ['--port', '0', '--db', path.join(dir, 'server.db'), '--config',
    path.join(dir, 'override.json')], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  let exited = false;
  child.stderr.on('data', (d) => { log += d; });
  child.once('exit', () => { exited = true; });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('server did not start: ' + log)), 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        port: Number(m[1]),
        dir,
        log: () => log,
        running: () => !exited,
        stop: () => new Promise((done) => {
          const finish = () => { fs.rmSync(dir, { recursive: true, force: true }); done(); };
          if (exited) return finish();
          child.once('exit', finish);
          child.kill('SIGTERM');
        }),
      });
    });
    child.once('exit', (code) => reject(new Error('server exited with ' + code + ': ' + log)));
  });
}

// A form post or a GET; resolves with {status, json, body}. `sent` is called once the request is written.
function request(server, method, route, fields, token, sent) {
  const body = fields ? new URLSearchParams(fields).toString() : '';
  const headers = { Connection: 'close' };
  if (method === 'POST') {
    headers['Content-Type'] = 'application/x-www-form-urlencoded';
    headers['Content-Length'] = Buffer.byteLength(body);
  }
  if (token) headers.Authorization = 'Bearer ' + token;
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: route, method, headers, agent: false },
      (res) => {
        const chunks = [];
        res.on('data', (d) => chunks.push(d));
        res.on('end', () => {
          const text = Buffer.concat(chunks);
          let json = null;
          try { json = JSON.parse(text.toString()); } catch (e) { /* not JSON */ }
          resolve({ status: res.statusCode, json, body: text });
        });
      });
    req.on('error', reject);
    if (sent) req.on('finish', sent);
    req.end(body);
  });
}

// The password field as the client sends it: AES-128-CBC under the client's key, IV first, Base64.
function encrypt(password) {
  const config = JSON.parse(fs.readFileSync(path.join(sourceDir, 'assets/config/client.json'), 'utf8'));
  const iv = crypto.randomBytes(16);
  const cipher = crypto.createCipheriv('aes-128-cbc', Buffer.from(config.cipherKey, 'hex'), iv);
  return Buffer.concat([iv, cipher.update(password, 'utf8'), cipher.final()]).toString('base64');
}

// The text of a message code in the three languages of the client's table.
function messageTexts(code) {
  const table = JSON.parse(fs.readFileSync(path.join(sourceDir, 'assets/lang/messages.json'), 'utf8'));
  const entry = table.messages.find((m) => m.msgCode === code);
  return entry ? entry.multiLangMessagesData : [];
}

function check(condition, what) {
  if (!condition) throw new Error('probe failed: ' + what);
  console.log('ok: ' + what);
}

// Runs a probe against a fresh server; any failure ends the process with 1 and the server's log.
async function probe(config, body) {
  const server = await startServer(config);
  const watchdog = setTimeout(() => {
    console.error('probe timed out\n' + server.log());
    process.exit(1);
  }, 110000);
  try {
    await body(server);
    check(server.running(), 'the server is still up');
  } catch (e) {
    console.error(e.stack || e);
    console.error('server log:\n' + server.log());
    process.exitCode = 1;
  } finally {
    clearTimeout(watchdog);
    await server.stop();
  }
}

module.exports = { request, encrypt, messageTexts, check, probe };
