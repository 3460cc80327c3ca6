// Round trips per second of an event with acknowledgement, at 100 and 1000 connections, against mirvo-server
// (--bench-echo) and the npm socket.io 4.x server (allowEIO3) on the same workload in the same run.
// Usage: node load.js <path to mirvo-server> [seconds per run (default 5)] [workers (default 2)]
// Loopback only; at most 1000 connections and 30 s per run.
'use strict';

const { spawn } = require('child_process');
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');

const NODE_MODULES = path.join(__dirname, '..', '..', 'tests', 'conformance', 'node_modules');
const PAYLOAD = JSON.stringify({ playerId: 3, action: 'chaal', xFactor: 1, note: 'x'.repeat(40), n: 12345 });

if (!isMainThread) {
  // One worker: `count` connections, each with one request in flight, for `ms` milliseconds.
  const WebSocket = require(path.join(NODE_MODULES, 'ws'));
  const { url, count, ms } = workerData;
  const latencies = [];
  let done = 0, open = 0, failed = 0;
  const sockets = [];
  let running = false;
  function start() {
    running = true;
    for (const s of sockets) s.fire();
    setTimeout(() => {
      running = false;
      for (const s of sockets) s.ws.terminate();
      parentPort.postMessage({ done, latencies, failed });
    }, ms);
  }
  for (let i = 0; i < count; i++) {
    setTimeout(() => {
      const ws = new WebSocket(url, { perMessageDeflate: false });
      const s = { ws, ack: 0, sent: 0 };
      s.fire = () => {
        if (!running) return;
        s.sent = process.hrtime.bigint();
        ws.send('42' + s.ack + '["benchEcho",' + PAYLOAD + ']');
      };
      ws.on('message', (data) => {
        const f = data.toString();
        if (f === '40') {
          sockets.push(s);
          if (++open === count) parentPort.postMessage({ ready: true });
          return;
        }
        if (f.startsWith('43' + s.ack + '[')) {
          if (running) {
            done++;
            latencies.push(Number(process.hrtime.bigint() - s.sent) / 1e6);
          }
          s.ack++;
          s.fire();
        }
      });
      ws.on('error', () => { failed++; });
      // The EIO3 heartbeat: the client pings.
      const ping = setInterval(() => { if (ws.readyState === 1) ws.send('2'); }, 10000);
      ws.on('close', () => clearInterval(ping));
    }, Math.floor(i / 50) * 20);
  }
  parentPort.on('message', (m) => { if (m === 'go') start(); });
  return;
}

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : 0;
}

function waitPort(child, pattern) {
  return new Promise((resolve, reject) => {
    let out = '';
    const t = setTimeout(() => reject(new Error('no port from ' + child.spawnfile)), 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = pattern.exec(out);
      if (m) { clearTimeout(t); resolve(Number(m[1])); }
    });
  });
}

function post(port, route, fields) {
  const body = new URLSearchParams(fields).toString();
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: route, method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(body) } },
    (res) => { let t = ''; res.on('data', (d) => { t += d; }); res.on('end', () => resolve(JSON.parse(t))); });
    req.on('error', reject);
    req.end(body);
  });
}

async function measure(url, connections, seconds, workers) {
  const per = Math.ceil(connections / workers);
  const pool = [];
  for (let w = 0; w < workers; w++) {
    const count = Math.min(per, connections - w * per);
    if (count > 0) pool.push(new Worker(__filename, { workerData: { url, count, ms: seconds * 1000 } }));
  }
  await Promise.all(pool.map((w) => new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('connections not all open')), 30000);
    w.on('message', (m) => { if (m.ready) { clearTimeout(t); resolve(); } });
    w.on('error', reject);
  })));
  const results = await Promise.all(pool.map((w) => new Promise((resolve) => {
    w.on('message', (m) => { if (!m.ready) resolve(m); });
    w.postMessage('go');
  })));
  await Promise.all(pool.map((w) => w.terminate()));
  const latencies = results.flatMap((r) => r.latencies).sort((a, b) => a - b);
  const done = results.reduce((s, r) => s + r.done, 0);
  return { rate: done / seconds, p50: percentile(latencies, 0.5), p99: percentile(latencies, 0.99),
    failed: results.reduce((s, r) => s + r.failed, 0) };
}

async function main() {
  const binary = process.argv[2];
  const seconds = Math.min(30, Number(process.argv[3] || 5));
  const workers = Math.max(1, Math.min(8, Number(process.argv[4] || 2)));
  if (!binary) { console.error('usage: node load.js <mirvo-server> [seconds] [workers]'); process.exit(2); }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvo-bench-'));
  fs.writeFileSync(path.join(dir, 'o.json'), JSON.stringify({ passwordHash: { opsLimit: 1, memLimitKiB: 64 } }));
  const mirvo = spawn(binary, ['--port', '0', '--db', path.join(dir, 'db'), '--config', path.join(dir, 'o.json'),
    '--bench-echo'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const peer = spawn(process.execPath, [path.join(__dirname, 'echo-peer.js')], { stdio: ['ignore', 'pipe', 'inherit'] });
  const watchdog = setTimeout(() => { console.error('watchdog'); mirvo.kill(); peer.kill(); process.exit(1); },
    (seconds * 4 + 120) * 1000);
  try {
    const mirvoPort = await waitPort(mirvo, /port (\d+)/);
    const peerPort = await waitPort(peer, /PORT (\d+)/);
    const guest = await post(mirvoPort, '/ws/guestuser', { device_unique_id: 'bench', username: 'Bench1' });
    const token = guest.data.user.token;
    const targets = [
      ['mirvo-server', 'ws://127.0.0.1:' + mirvoPort + '/socket.io/?EIO=3&transport=websocket&token=' + token],
      ['socket.io 4.x', 'ws://127.0.0.1:' + peerPort + '/socket.io/?EIO=3&transport=websocket'],
    ];
    console.log('event with acknowledgement, one request in flight per connection, ' + seconds + ' s per run, ' +
      workers + ' load workers');
    for (const connections of [100, 1000]) {
      const rows = [];
      for (const [name, url] of targets) {
        const r = await measure(url, connections, seconds, workers);
        rows.push([name, r]);
        console.log(`${String(connections).padStart(5)} conns  ${name.padEnd(14)} ${r.rate.toFixed(0).padStart(8)} rt/s` +
          `  p50 ${r.p50.toFixed(2)} ms  p99 ${r.p99.toFixed(2)} ms` + (r.failed ? `  (${r.failed} failed)` : ''));
      }
      console.log(`${String(connections).padStart(5)} conns  ratio mirvo/socket.io ${(rows[0][1].rate / rows[1][1].rate).toFixed(2)}`);
    }
  } finally {
    clearTimeout(watchdog);
    mirvo.kill('SIGTERM');
    peer.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
