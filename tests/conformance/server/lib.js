// Starts the real mirvo-server on a free loopback port with a temporary database and short timers, and
// gives the scenarios small HTTP and Socket.IO helpers.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');

const NODE_MODULES = path.join(__dirname, '..', 'node_modules');
const io = require(path.join(NODE_MODULES, 'socket.io-client'));
const WebSocket = require(path.join(NODE_MODULES, 'ws'));

function startServer(binary, realtime, extra = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvo-rt-'));
  const config = Object.assign(
    { passwordHash: { opsLimit: 1, memLimitKiB: 64 }, busyTimeoutMs: 500, realtime }, extra);
  fs.writeFileSync(path.join(dir, 'override.json'), JSON.stringify(config));
  const child = spawn(binary, ['--port', '0', '--db', path.join(dir, 'server.db'), '--config',
    path.join(dir, 'override.json')], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('server did not start: ' + log)), 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({
          port: Number(m[1]),
          base: 'http://127.0.0.1:' + m[1],
          log: () => log,
          // Runs "mirvo-server admin ..." on the same database; resolves with its exit code.
          admin: (...args) => new Promise((done) => {
            const a = spawn(binary, ['--db', path.join(dir, 'server.db'), '--config', path.join(dir, 'override.json'),
              'admin', ...args.map(String)], { stdio: 'ignore' });
            a.once('exit', done);
          }),
          stop: () => new Promise((done) => {
            child.once('exit', () => { fs.rmSync(dir, { recursive: true, force: true }); done(); });
            child.kill('SIGTERM');
          }),
        });
      }
    });
    child.once('exit', (code) => reject(new Error('server exited with ' + code + ': ' + log)));
  });
}

function request(base, method, route, fields, token) {
  const body = fields ? new URLSearchParams(fields).toString() : '';
  const url = new URL(base + route);
  const headers = { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(body) };
  if (token) headers.Authorization = 'Bearer ' + token;
  return new Promise((resolve, reject) => {
    const req = http.request({ host: url.hostname, port: url.port, path: url.pathname + url.search, method, headers },
      (res) => {
        let text = '';
        res.on('data', (d) => { text += d; });
        res.on('end', () => {
          try { resolve(JSON.parse(text)); } catch (e) { reject(new Error(route + ': ' + text)); }
        });
      });
    req.on('error', reject);
    req.end(body);
  });
}

async function guest(base, device, name) {
  const r = await request(base, 'POST', '/ws/guestuser', { device_unique_id: device, username: name });
  if (r.status !== true) throw new Error('guestuser refused: ' + JSON.stringify(r));
  return { id: r.data.user.id, token: r.data.user.token, name: r.data.user.username, user: r.data.user };
}

async function getTable(base, who, fields = {}) {
  const f = Object.assign({ gameMode: 'PureTeenPatti', tableNum: '1', deckNum: '1', maxBlind: '4',
    bootAmount: '1000', maxBet: '128000', potLimit: '1024000', isLimit: '1' }, fields);
  const r = await request(base, 'POST', '/ws/me/getTable', f, who.token);
  if (r.status !== true) throw new Error('getTable refused: ' + JSON.stringify(r));
  return { tableId: r.data.table_id, playerIndex: r.data.playerIndex };
}

// A socket.io-client 2.x socket on WebSocket only, never reconnecting, with the token in the handshake.
function connect(base, nsp, token) {
  return io(base + nsp, { transports: ['websocket'], query: token ? { token } : {}, reconnection: false,
    forceNew: true, timeout: 10000 });
}

function emitAck(socket, event, payload) {
  return new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('no acknowledgement for ' + event)), 10000);
    socket.emit(event, payload, (...args) => { clearTimeout(t); resolve(args); });
  });
}

function waitFor(emitter, event, predicate = () => true, ms = 15000) {
  return new Promise((resolve, reject) => {
    const t = setTimeout(() => { emitter.off(event, on); reject(new Error('timed out waiting for ' + event)); }, ms);
    function on(...args) {
      if (!predicate(...args)) return;
      clearTimeout(t);
      emitter.off(event, on);
      resolve(args[0]);
    }
    emitter.on(event, on);
  });
}

// Raw Engine.IO frames over a plain WebSocket: records every frame and the close.
function rawSocket(port, query) {
  const ws = new WebSocket('ws://127.0.0.1:' + port + '/socket.io/?EIO=3&transport=websocket' + (query || ''));
  const frames = [];
  const state = { ws, frames, closed: null };
  ws.on('message', (data) => frames.push(data.toString()));
  state.closedPromise = new Promise((resolve) => ws.on('close', (code) => { state.closed = code; resolve(code); }));
  ws.on('error', () => {});
  state.opened = new Promise((resolve, reject) => { ws.on('open', resolve); ws.on('error', reject); });
  state.next = (predicate, ms = 5000) => new Promise((resolve, reject) => {
    const deadline = Date.now() + ms;
    (function poll() {
      const i = frames.findIndex(predicate);
      if (i >= 0) return resolve(frames.splice(i, 1)[0]);
      if (Date.now() > deadline) return reject(new Error('no frame matched; got ' + JSON.stringify(frames)));
      setTimeout(poll, 10);
    })();
  });
  return state;
}

function check(condition, message) {
  if (!condition) throw new Error('check failed: ' + message);
}

// Runs `scenario(server)` against a fresh server; exits non-zero on any failure or after `ms`.
async function run(scenario, realtime, ms = 60000) {
  const binary = process.argv[2];
  if (!binary) { console.error('usage: node <scenario>.js <path to mirvo-server>'); process.exit(2); }
  const watchdog = setTimeout(() => { console.error('watchdog: scenario took more than ' + ms + ' ms'); process.exit(1); }, ms);
  let server;
  try {
    server = await startServer(binary, realtime);
    await scenario(server);
    console.log('ok');
  } catch (e) {
    console.error(e.stack || String(e));
    if (server) console.error('--- server log ---\n' + server.log());
    process.exitCode = 1;
  } finally {
    if (server) await server.stop();
    clearTimeout(watchdog);
    process.exit(process.exitCode || 0);
  }
}

module.exports = { startServer, request, guest, getTable, connect, emitAck, waitFor, rawSocket, check, run };
