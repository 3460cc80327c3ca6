// An event with acknowledgement echoed at 100 and 1000 connections, and the memory an idle connection
// costs, on mirvo-server (--bench-echo) beside the npm socket.io 4.x server (allowEIO3, echo-peer.js): same
// workload, same run, fresh servers for each of the runs, medians over the runs.
// Usage: node load.js <path to mirvo-server> [--seconds S (5)] [--workers N (2)] [--runs N (3)] [--idle N (1000)]
//        [--connections N,N (100,1000)] [--server-config FILE]
// Exits 1 when a connection fails, a measurement has no round trip or an answer lacks the echo: such
// figures are not the echo's.
// The old positional form "load.js <server> [seconds] [workers]" still works.
// Prints one line per measurement, the medians with their ratios, then one "BENCH-JSON {...}" line.
// Loopback only; at most 2000 connections and 30 s per measurement.
'use strict';

const { spawn } = require('child_process');
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { mergeConfig, spawnLogged, waitPort, stop, clockTicks, cpuTicks } = require('../common/server');

const NODE_MODULES = path.join(__dirname, '..', '..', 'tests', 'conformance', 'node_modules');
const PAYLOAD = JSON.stringify({ playerId: 3, action: 'chaal', xFactor: 1, note: 'x'.repeat(40), n: 12345 });
const WARM_MS = 1000;
let CLK_TCK = 100;

if (!isMainThread) {
  runWorker();
} else {
  main().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
}

// One worker: `count` connections. "echo": each keeps one request in flight for `ms` after "go".
// "idle": they only open and stay open until the worker ends.
function runWorker() {
  const WebSocket = require(path.join(NODE_MODULES, 'ws'));
  const { url, count, ms, mode } = workerData;
  const latencies = [];
  let done = 0, open = 0, failed = 0, wrong = 0, running = false;
  const sockets = [];
  // The first second warms both sides (node's JIT among them) and is not counted.
  let counting = false;
  function start() {
    running = true;
    for (const s of sockets) s.fire();
    setTimeout(() => { counting = true; }, WARM_MS);
    setTimeout(() => {
      running = false;
      for (const s of sockets) s.ws.terminate();
      parentPort.postMessage({ done, latencies, failed, wrong });
    }, WARM_MS + ms);
  }
  for (let i = 0; i < count; i++) {
    setTimeout(() => {
      const ws = new WebSocket(url, { perMessageDeflate: false });
      const s = { ws, ack: 0, sent: 0n };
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
          if (running && counting) {
            // Only an answer carrying the arguments back is a round trip (a refusal is not).
            if (f.length === 4 + String(s.ack).length + PAYLOAD.length) {
              done++;
              latencies.push(Number(process.hrtime.bigint() - s.sent) / 1e6);
            } else {
              wrong++;
            }
          }
          s.ack++;
          s.fire();
        }
      });
      ws.on('error', () => {
        failed++;
        if (open + failed === count) parentPort.postMessage({ ready: true, failed });
      });
      // The EIO3 heartbeat: the client pings.
      const ping = setInterval(() => { if (ws.readyState === 1) ws.send('2'); }, 10000);
      ws.on('close', () => clearInterval(ping));
    }, Math.floor(i / 50) * 20);
  }
  parentPort.on('message', (m) => { if (m === 'go' && mode === 'echo') start(); });
}

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : 0;
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  if (!s.length) return 0;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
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

function rssBytes(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync('/proc/' + pid + '/status', 'utf8'));
  return m ? Number(m[1]) * 1024 : 0;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Opens `connections` over `workers` threads; resolves with the workers once every one is open.
async function openConnections(url, connections, workers, mode, ms) {
  const per = Math.ceil(connections / workers);
  const pool = [];
  for (let w = 0; w < workers; w++) {
    const count = Math.min(per, connections - w * per);
    if (count > 0) pool.push(new Worker(__filename, { workerData: { url, count, ms, mode } }));
  }
  await Promise.all(pool.map((w) => new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('connections not all open')), 30000);
    w.on('message', (m) => {
      if (!m.ready) return;
      clearTimeout(t);
      if (m.failed) reject(new Error(m.failed + ' connections failed to open')); else resolve();
    });
    w.on('error', reject);
  })));
  return pool;
}

function cpuSeconds(pid) {
  return cpuTicks(pid) / CLK_TCK;
}

// The server's CPU and the load generator's (this process, all threads) over the window, in cores: a
// server below one core with a busy generator means the generator set the pace.
async function echo(url, pid, connections, seconds, workers) {
  const pool = await openConnections(url, connections, workers, 'echo', seconds * 1000);
  const server0 = cpuSeconds(pid), load0 = process.cpuUsage(), t0 = process.hrtime.bigint();
  const results = await Promise.all(pool.map((w) => new Promise((resolve) => {
    w.on('message', (m) => { if (!m.ready) resolve(m); });
    w.postMessage('go');
  })));
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const load = process.cpuUsage(load0);
  const serverCpu = (cpuSeconds(pid) - server0) / wall, loadCpu = (load.user + load.system) / 1e6 / wall;
  await Promise.all(pool.map((w) => w.terminate()));
  const latencies = results.flatMap((r) => r.latencies).sort((a, b) => a - b);
  const done = results.reduce((s, r) => s + r.done, 0);
  return { rate: done / seconds, p50: percentile(latencies, 0.5), p99: percentile(latencies, 0.99),
    failed: results.reduce((s, r) => s + r.failed, 0), wrong: results.reduce((s, r) => s + r.wrong, 0),
    serverCpu, loadCpu };
}

// RSS growth per connection: one connection first (whatever the first one sets up is not counted), then
// `count` more, held idle until the figure settles.
async function idleMemory(url, pid, count, workers) {
  // Settling times grow with the count: 1 s and 2 s at 1000 connections.
  const first = await openConnections(url, 1, 1, 'idle', 0);
  await sleep(Math.min(1000, 100 + count));
  const before = rssBytes(pid);
  const pool = await openConnections(url, count, workers, 'idle', 0);
  await sleep(Math.min(2000, 100 + 2 * count));
  const after = rssBytes(pid);
  await Promise.all([...first, ...pool].map((w) => w.terminate()));
  await sleep(Math.min(500, 50 + count / 2));
  return (after - before) / count;
}

function startServers(binary, dir, n) {
  const mirvo = spawnLogged(binary, ['--port', '0', '--db', path.join(dir, 'db' + n), '--config',
    path.join(dir, 'o.json'), '--bench-echo']);
  const peer = spawn(process.execPath, [path.join(__dirname, 'echo-peer.js')], { stdio: ['ignore', 'pipe', 'inherit'] });
  return { mirvo, peer };
}

function parseArgs(argv) {
  const o = { seconds: 5, workers: 2, runs: 3, idle: 1000 };
  // The options that are not one number.
  const take = (name) => {
    const at = argv.indexOf(name);
    if (at < 0) return null;
    if (argv[at + 1] === undefined) throw new Error('incomplete argument ' + name);
    const value = argv[at + 1];
    argv = argv.slice(0, at).concat(argv.slice(at + 2));
    return value;
  };
  const extra = take('--server-config');
  const list = take('--connections');
  const connections = (list || '100,1000').split(',').map(Number);
  if (!connections.every((n) => Number.isInteger(n) && n >= 1 && n <= 2000))
    throw new Error('bad value for --connections: ' + list);
  const positional = argv.filter((a) => !a.startsWith('--'));
  if (argv.length && positional.length === argv.length) {
    [o.seconds, o.workers] = [Number(argv[0] || 5), Number(argv[1] || 2)];
  } else {
    for (let i = 0; i < argv.length; i += 2) {
      const key = argv[i].replace(/^--/, '');
      if (!(key in o) || argv[i + 1] === undefined) throw new Error('unknown or incomplete argument ' + argv[i]);
      o[key] = Number(argv[i + 1]);
    }
  }
  for (const [k, v] of Object.entries(o)) if (!Number.isFinite(v) || v <= 0) throw new Error('bad value for --' + k);
  o.seconds = Math.min(30, o.seconds);
  o.workers = Math.max(1, Math.min(8, Math.floor(o.workers)));
  o.runs = Math.max(1, Math.min(9, Math.floor(o.runs)));
  o.idle = Math.max(1, Math.min(2000, Math.floor(o.idle)));
  o.serverConfig = extra;
  o.connections = connections;
  return o;
}

async function main() {
  const binary = process.argv[2];
  if (!binary || binary.startsWith('--')) {
    console.error('usage: node load.js <mirvo-server> [--seconds S] [--workers N] [--runs N] [--idle N] ' +
      '[--connections N,N] [--server-config FILE]');
    process.exit(2);
  }
  const o = parseArgs(process.argv.slice(3));
  CLK_TCK = clockTicks();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvo-bench-'));
  fs.writeFileSync(path.join(dir, 'o.json'),
    JSON.stringify(mergeConfig({ passwordHash: { opsLimit: 1, memLimitKiB: 64 } }, o.serverConfig)));
  const perRun = (o.connections.length * 2 * (o.seconds + 15) + 40);
  const watchdog = setTimeout(() => { console.error('watchdog'); process.exit(1); }, (o.runs * perRun + 60) * 1000);
  const peerVersion = require(path.join(NODE_MODULES, 'socket.io', 'package.json')).version;
  const names = ['mirvo-server', 'socket.io ' + peerVersion];
  const runs = [];
  console.log(`event with acknowledgement, one request in flight per connection, ${o.seconds} s per measurement ` +
    `after ${WARM_MS / 1000} s of warm-up, ` +
    `${o.workers} load workers, ${o.runs} runs on fresh servers; memory over ${o.idle} idle connections`);
  try {
    for (let run = 1; run <= o.runs; run++) {
      const { mirvo, peer } = startServers(binary, dir, run);
      try {
        const mirvoPort = await waitPort(mirvo, /port (\d+)/);
        const peerPort = await waitPort(peer, /PORT (\d+)/);
        const guest = await post(mirvoPort, '/ws/guestuser', { device_unique_id: 'bench', username: 'Bench1' });
        const token = guest.data.user.token;
        const targets = [
          { name: names[0], pid: mirvo.pid,
            url: 'ws://127.0.0.1:' + mirvoPort + '/socket.io/?EIO=3&transport=websocket&token=' + token },
          { name: names[1], pid: peer.pid, url: 'ws://127.0.0.1:' + peerPort + '/socket.io/?EIO=3&transport=websocket' },
        ];
        const r = { memory: {}, echo: {} };
        // Memory first, on servers that have served nothing yet.
        for (const t of targets) {
          r.memory[t.name] = await idleMemory(t.url, t.pid, o.idle, o.workers);
          console.log(`run ${run}  idle ${String(o.idle).padStart(5)}  ${t.name.padEnd(16)} ` +
            `${(r.memory[t.name] / 1024).toFixed(1)} KB per connection`);
        }
        for (const connections of o.connections) {
          r.echo[connections] = {};
          for (const t of targets) {
            const e = await echo(t.url, t.pid, connections, o.seconds, o.workers);
            r.echo[connections][t.name] = e;
            console.log(`run ${run}  echo ${String(connections).padStart(5)}  ${t.name.padEnd(16)} ` +
              `${e.rate.toFixed(0).padStart(8)} rt/s  p50 ${e.p50.toFixed(2)} ms  p99 ${e.p99.toFixed(2)} ms` +
              `  CPU server ${e.serverCpu.toFixed(2)}, load ${e.loadCpu.toFixed(2)} cores` +
              (e.failed ? `  (${e.failed} failed)` : '') + (e.wrong ? `  (${e.wrong} answers without the echo)` : ''));
          }
        }
        runs.push(r);
      } finally {
        await Promise.all([stop(mirvo), stop(peer)]);
      }
    }
  } finally {
    clearTimeout(watchdog);
    fs.rmSync(dir, { recursive: true, force: true });
  }

  // Medians of each figure over the runs; ratios from the medians (above 1: mirvo-server is better).
  const out = { peer: 'socket.io ' + peerVersion, runs: o.runs, seconds: o.seconds, idleConnections: o.idle, echo: {}, memory: {} };
  console.log(`median of ${o.runs} runs:`);
  for (const connections of o.connections) {
    const m = {};
    for (const n of names) {
      const of = (k) => median(runs.map((r) => r.echo[connections][n][k]));
      m[n] = { rate: of('rate'), p50: of('p50'), p99: of('p99'), serverCpu: of('serverCpu') };
    }
    const [ours, peer] = [m[names[0]], m[names[1]]];
    out.echo[connections] = { mirvo: ours, peer, ratio: peer.rate ? ours.rate / peer.rate : 0 };
    for (const n of names)
      console.log(`echo ${String(connections).padStart(5)}  ${n.padEnd(16)} ${m[n].rate.toFixed(0).padStart(8)} rt/s` +
        `  p50 ${m[n].p50.toFixed(2)} ms  p99 ${m[n].p99.toFixed(2)} ms  server CPU ${m[n].serverCpu.toFixed(2)} cores`);
    console.log(`echo ${String(connections).padStart(5)}  ratio of round trips mirvo/socket.io ` +
      `${out.echo[connections].ratio.toFixed(2)}`);
  }
  const mem = names.map((n) => median(runs.map((r) => r.memory[n])));
  out.memory = { mirvo: mem[0], peer: mem[1], ratio: mem[1] ? mem[0] / mem[1] : 0 };
  console.log(`idle ${String(o.idle).padStart(5)}  mirvo-server ${(mem[0] / 1024).toFixed(1)} KB, socket.io ` +
    `${(mem[1] / 1024).toFixed(1)} KB per connection; ratio mirvo/socket.io ${out.memory.ratio.toFixed(2)} (below 1: smaller)`);
  console.log('BENCH-JSON ' + JSON.stringify(out));
  const bad = runs.flatMap((r) => Object.values(r.echo).flatMap((e) => Object.values(e)))
    .filter((e) => e.failed || e.wrong || !e.rate);
  if (bad.length) {
    console.error(bad.length + ' measurements had failed connections, answers without the echo or no round trip');
    process.exitCode = 1;
  }
}
