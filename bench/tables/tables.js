// Many tables at once on the real server: guests sign in over the web service, are seated by "me/getTable",
// join their table's channel over Engine.IO 3 / WebSocket and play, each thinking 500 ± 250 ms before acting
// on his turn. Prints p50/p99 of action → acknowledgement and the server's CPU over the measured window
// (utime + stime from /proc/<pid>/stat), then one "BENCH-JSON {...}" line.
// Usage: node tables.js <path to mirvo-server> [--tables N (200)] [--players N (5)] [--seconds S (30)]
//        [--warmup S (10)] [--workers N (4)] [--pin CPU] [--seed N] [--server-config FILE] [--soak 1]
// --soak 1: a soak rather than a measurement: any refusal, lost acknowledgement, closed connection or stand-up
// is an error, and the server's chip audit (`admin audit`) must find chips conserved at the start and the end;
// prints "soak: ..." with the connections, deals, errors and the chips before and after, and exits 1 on an
// error.
// Loopback only. The players answer the table's pings; they never ask for side shows. Exits 1 when players
// cannot join, no action is acknowledged, or acknowledgements or connections are lost.
'use strict';

const { spawn, execFileSync } = require('child_process');
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');

const NODE_MODULES = path.join(__dirname, '..', '..', 'tests', 'conformance', 'node_modules');
const THINK_MS = 500, THINK_SPREAD_MS = 250, PING_MS = 25000, ACK_TIMEOUT_MS = 10000;

// A small deterministic generator, one per player, so that runs with the same seed choose alike.
function rng(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
}

// "4" + Socket.IO packet → {type, nsp, id, data}; null for anything else. Data stays undefined when absent.
function decodeFrame(f) {
  if (f.length < 2 || f[0] !== '4') return null;
  const type = f.charCodeAt(1) - 48;
  let i = 2, nsp = '/';
  if (f[i] === '/') {
    const comma = f.indexOf(',', i);
    if (comma < 0) return { type, nsp: f.slice(i), id: null, data: undefined };
    nsp = f.slice(i, comma);
    i = comma + 1;
  }
  let id = null;
  const start = i;
  while (i < f.length && f.charCodeAt(i) >= 48 && f.charCodeAt(i) <= 57) i++;
  if (i > start) id = Number(f.slice(start, i));
  let data;
  if (i < f.length) {
    try { data = JSON.parse(f.slice(i)); } catch (e) { return null; }
  }
  return { type, nsp, id, data };
}

if (!isMainThread) {
  runWorker();
} else {
  main().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
}

// ---- a worker: its share of the players ----

function runWorker() {
  const WebSocket = require(path.join(NODE_MODULES, 'ws'));
  const { monitorEventLoopDelay } = require('perf_hooks');
  const { port, players, seed } = workerData;
  // How late this thread runs its callbacks: a busy load generator would show here, not in the server.
  const loopDelay = monitorEventLoopDelay({ resolution: 5 });
  loopDelay.enable();
  const stats = { action: [], cardSeen: [], refused: {}, timeouts: 0, deals: 0, closed: 0, standUps: 0 };
  let measuring = false, ready = 0, failed = 0;

  function count(map, key) { map[key] = (map[key] || 0) + 1; }

  function player(p, index) {
    const nsp = '/table-' + p.tableId;
    const me = p.playerIndex;
    const random = rng(seed * 7919 + index + 1);
    const counter = firstSeat.get(p.tableId) === me;  // one player of each table counts its deals
    const url = 'ws://127.0.0.1:' + port + '/socket.io/?EIO=3&transport=websocket&token=' + p.token;
    const ws = new WebSocket(url, { perMessageDeflate: false });
    const pending = new Map();  // ack id → {kind, sent, measured, then}
    let nextAck = 0, joined = false, inDeal = false, seen = false, showPossible = false;
    let current = 0, turnTimer = null, acting = false, standing = false;

    function emit(event, payload, kind, then) {
      if (ws.readyState !== 1) return;
      let id = '';
      if (kind) {
        id = String(nextAck++);
        const entry = { kind, sent: process.hrtime.bigint(), measured: measuring, then };
        entry.timer = setTimeout(() => {
          pending.delete(Number(id));
          if (entry.measured) stats.timeouts++;
          acting = false;
        }, ACK_TIMEOUT_MS);
        pending.set(Number(id), entry);
      }
      ws.send('42' + nsp + ',' + id + JSON.stringify(payload === undefined ? [event] : [event, payload]));
    }

    function act(word) {
      emit('action', { playerId: me, action: word, xFactor: 1 }, 'action', (ack) => {
        const ok = ack && ack.status === true;
        if (!ok) {
          if (measuring) count(stats.refused, (ack && ack.message) || 'unknown');
          // A stake the table refuses (too few chips, a show not possible) gives way to a pack.
          if (word !== 'packed' && current === me && inDeal) return act('packed');
        }
        acting = false;
      });
    }

    function choose() {
      if (!seen && random() < 0.5) return 'blind';
      if (showPossible && random() < 0.5) return 'show';
      return random() < 0.15 ? 'packed' : 'chaal';
    }

    function think() {
      turnTimer = null;
      if (standing || !inDeal || current !== me || acting) return;
      acting = true;
      const word = choose();
      if (word === 'blind' || seen) return act(word);
      emit('cardSeen', { playerId: me }, 'cardSeen', (ack) => {
        if (ack && ack.cards) {
          seen = true;
          showPossible = ack.isShowPossible === true || ack.isShowPossible === 'true';
        }
        act(choose());  // a blind only if the cards could not be seen
      });
    }

    function turn(playerId) {
      current = playerId;
      if (current !== me) {
        if (turnTimer) clearTimeout(turnTimer);
        turnTimer = null;
        return;
      }
      if (!turnTimer && !acting && inDeal && !standing)
        turnTimer = setTimeout(think, THINK_MS - THINK_SPREAD_MS + random() * 2 * THINK_SPREAD_MS);
    }

    function mine(players) {
      const entry = players && players[String(me)];
      if (entry && 'isShowPossible' in entry)
        showPossible = entry.isShowPossible === true || entry.isShowPossible === 'true';
      return entry;
    }

    function onEvent(name, payload) {
      switch (name) {
        case 'roundInit': {
          const entry = mine(payload.players);
          inDeal = !!entry && entry.mode === 'playing';
          seen = false;
          acting = false;
          turn(payload.currentPlayerId);
          break;
        }
        case 'action':
          mine(payload.players);
          if ('currentPlayerId' in payload) turn(payload.currentPlayerId);
          break;
        case 'timer':
          if (!payload.preSideShowRequest) turn(payload.currentPlayerId);
          break;
        case 'recalculate':
          if ('currentPlayerId' in payload) turn(payload.currentPlayerId);
          break;
        case 'card-seen':
          seen = true;
          showPossible = payload.isShowPossible === true || payload.isShowPossible === 'true';
          break;
        case 'roundComplete':
          inDeal = false;
          turn(0);
          if (measuring && counter) stats.deals++;
          break;
        case 'leaveFuncPing':
          emit('ACK leaveFuncPing');
          break;
        case 'packPing':
          emit('ACK packPing', { userId: p.id, playerId: me, tableId: p.tableId });
          break;
        case 'uiStandup':
        case 'notEnoughBalance':
          if (!standing && measuring) stats.standUps++;
          standing = true;
          inDeal = false;
          break;
      }
    }

    ws.on('message', (data) => {
      const f = data.toString();
      if (f[0] !== '4') return;  // open, pong
      const packet = decodeFrame(f);
      if (!packet) return;
      if (packet.nsp === '/') {
        if (packet.type === 0) ws.send('40' + nsp + ',');
        return;
      }
      if (packet.nsp !== nsp) return;
      if (packet.type === 0 && !joined) {
        joined = true;
        emit('assignSocket', { userId: p.id, playerIndex: me, userName: p.name, balance: 0,
          avatar: 'GuestProfilePic_1', isOnConnectTime: true }, 'assign', (ack) => {
          if (ack && ack.status === true) ready++; else failed++;
          parentPort.postMessage({ progress: true, ready, failed });
        });
      } else if (packet.type === 4) {
        failed++;
        parentPort.postMessage({ progress: true, ready, failed, error: JSON.stringify(packet.data) });
      } else if (packet.type === 3) {
        const entry = pending.get(packet.id);
        if (!entry) return;
        pending.delete(packet.id);
        clearTimeout(entry.timer);
        if (entry.measured && (entry.kind === 'action' || entry.kind === 'cardSeen'))
          stats[entry.kind].push(Number(process.hrtime.bigint() - entry.sent) / 1e6);
        const ack = Array.isArray(packet.data) ? packet.data[0] : undefined;
        if (entry.then) entry.then(ack);
      } else if (packet.type === 2 && Array.isArray(packet.data) && typeof packet.data[0] === 'string') {
        onEvent(packet.data[0], packet.data[1] || {});
      }
    });
    const ping = setInterval(() => { if (ws.readyState === 1) ws.send('2'); }, PING_MS);
    ws.on('close', () => {
      clearInterval(ping);
      if (measuring) stats.closed++;
    });
    ws.on('error', () => {
      if (!joined) { failed++; parentPort.postMessage({ progress: true, ready, failed }); }
    });
    return ws;
  }

  const firstSeat = new Map();
  for (const p of players) firstSeat.set(p.tableId, Math.min(firstSeat.get(p.tableId) || 99, p.playerIndex));
  const sockets = [];
  players.forEach((p, i) => setTimeout(() => sockets.push(player(p, i)), Math.floor(i / 25) * 10));
  parentPort.on('message', (m) => {
    if (m === 'go') {
      measuring = true;
      loopDelay.reset();
    } else if (m === 'stop') {
      measuring = false;
      stats.loopDelayP99 = loopDelay.percentile(99) / 1e6;
      parentPort.postMessage({ stats });
      for (const ws of sockets) ws.terminate();
    }
  });
}

// ---- the main thread: the server, sign-in, seating, the measured window ----

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : 0;
}

function request(port, method, route, fields, token) {
  const body = new URLSearchParams(fields).toString();
  const headers = { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(body) };
  if (token) headers.Authorization = 'Bearer ' + token;
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: route, method, headers, agent: false }, (res) => {
      let t = '';
      res.on('data', (d) => { t += d; });
      res.on('end', () => {
        try { resolve(JSON.parse(t)); } catch (e) { reject(new Error(route + ': HTTP ' + res.statusCode + ' ' + t)); }
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

// A guest signs in and is seated; the server fills the fullest table of these stakes first.
async function seatGuest(port, n) {
  const g = await request(port, 'POST', '/ws/guestuser', { device_unique_id: 'bench-tables-' + n, username: 'Load' + n });
  if (g.status !== true) throw new Error('guestuser refused: ' + JSON.stringify(g));
  const user = g.data.user;
  const t = await request(port, 'POST', '/ws/me/getTable', { gameMode: 'PureTeenPatti', tableNum: '1', deckNum: '1',
    maxBlind: '4', bootAmount: '1000', maxBet: '128000', potLimit: '1024000', isLimit: '1' }, user.token);
  if (t.status !== true) throw new Error('getTable refused: ' + JSON.stringify(t));
  return { id: user.id, token: user.token, name: user.username, tableId: t.data.table_id,
    playerIndex: t.data.playerIndex };
}

async function pool(count, parallel, fn) {
  const out = new Array(count);
  let next = 0;
  async function lane() {
    while (next < count) { const i = next++; out[i] = await fn(i); }
  }
  await Promise.all(Array.from({ length: Math.min(parallel, count) }, lane));
  return out;
}

function cpuTicks(pid) {
  const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime, stime (fields 14 and 15 of stat)
}

function clockTicks() {
  try { return Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100; } catch (e) { return 100; }
}

function parseArgs(argv) {
  const o = { tables: 200, players: 5, seconds: 30, warmup: 10, workers: 4, pin: null, seed: 1, soak: 0 };
  for (let i = 1; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, ''), value = argv[i + 1];
    if (key === 'server-config' && value !== undefined) { o.serverConfig = value; continue; }
    if (!(key in o) || value === undefined) throw new Error('unknown or incomplete argument ' + argv[i]);
    o[key] = Number(value);
    if (!Number.isFinite(o[key]) || o[key] < 0) throw new Error('bad value for ' + argv[i]);
  }
  o.tables = Math.max(1, Math.min(1000, Math.floor(o.tables)));
  o.players = Math.max(2, Math.min(5, Math.floor(o.players)));
  o.seconds = Math.max(1, Math.min(o.soak ? 24 * 3600 : 600, o.seconds));
  o.workers = Math.max(1, Math.min(16, Math.floor(o.workers)));
  return o;
}

// --server-config FILE: a JSON object merged over the benchmark's own server config (for keys such as
// limits that a load would otherwise run into).
function serverConfig(base, file) {
  if (!file) return base;
  const extra = JSON.parse(fs.readFileSync(file, 'utf8'));
  if (!extra || typeof extra !== 'object' || Array.isArray(extra)) throw new Error(file + ': not a JSON object');
  const isObject = (v) => v && typeof v === 'object' && !Array.isArray(v);
  const merge = (a, b) => {
    for (const [k, v] of Object.entries(b)) a[k] = isObject(v) && isObject(a[k]) ? merge(a[k], v) : v;
    return a;
  };
  return merge(base, extra);
}

function startServer(binary, dir, pin, extraConfig) {
  const config = serverConfig({ passwordHash: { opsLimit: 1, memLimitKiB: 64 }, realtime: { botsPerTable: 0 } },
    extraConfig);
  // Every player of the benchmark is a new guest from 127.0.0.1.
  config.requestLimits = Object.assign({ newAccountsPerAddress: 0 }, config.requestLimits);
  fs.writeFileSync(path.join(dir, 'o.json'), JSON.stringify(config));
  const args = ['--port', '0', '--db', path.join(dir, 'db'), '--config', path.join(dir, 'o.json')];
  const child = pin === null ? spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] })
    : spawn('taskset', ['-c', String(pin), binary, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  // The end of its log (one line a deal), for the error when it does not start.
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-2000); });
  return new Promise((resolve, reject) => {
    let out = '';
    const t = setTimeout(() => reject(new Error('mirvo-server printed no port')), 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) { clearTimeout(t); resolve({ child, port: Number(m[1]) }); }
    });
    child.once('exit', (code) => reject(new Error('mirvo-server exited with ' + code + ': ' + log.trim())));
  });
}

// The server's chip audit of its database while it runs: {ok, chips (balances + open pots), text}.
function audit(binary, dir) {
  let text = '', ok = false;
  try {
    text = execFileSync(binary, ['--db', path.join(dir, 'db'), '--', 'admin', 'audit'], { encoding: 'utf8' });
    ok = /chips conserved/.test(text) && !/NOT conserved/.test(text);
  } catch (e) {
    text = String(e.stdout || '') + String(e.stderr || e.message);
  }
  const m = /balances \+ open pots (-?\d+)/.exec(text);
  return { ok, chips: m ? Number(m[1]) : NaN, text: text.trim() };
}

async function main() {
  const binary = process.argv[2];
  if (!binary || binary.startsWith('--')) {
    console.error('usage: node tables.js <mirvo-server> [--tables N] [--players N] [--seconds S] [--warmup S] ' +
      '[--workers N] [--pin CPU] [--seed N] [--server-config FILE]');
    process.exit(2);
  }
  const o = parseArgs(process.argv.slice(2));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvo-tables-'));
  const { child, port } = await startServer(binary, dir, o.pin, o.serverConfig);
  const watchdog = setTimeout(() => { console.error('watchdog'); child.kill(); process.exit(1); },
    (o.seconds + o.warmup + 180) * 1000);
  try {
    const total = o.tables * o.players;
    const began = Date.now();
    const seated = await pool(total, 16, (n) => seatGuest(port, n));
    const byTable = new Map();
    for (const s of seated) byTable.set(s.tableId, (byTable.get(s.tableId) || 0) + 1);
    console.log(`${total} guests signed in and seated at ${byTable.size} tables in ${((Date.now() - began) / 1000).toFixed(1)} s`);

    // Whole tables go to one worker each, so that a table's traffic stays on one thread.
    const tables = [...byTable.keys()].sort((a, b) => a - b);
    const shares = Array.from({ length: o.workers }, () => []);
    const lane = new Map(tables.map((t, i) => [t, i % o.workers]));
    for (const s of seated) shares[lane.get(s.tableId)].push(s);
    const workers = shares.filter((s) => s.length).map((players, w) =>
      new Worker(__filename, { workerData: { port, players, seed: o.seed * 101 + w } }));
    const progress = workers.map(() => ({ ready: 0, failed: 0 }));
    await new Promise((resolve, reject) => {
      const t = setTimeout(() => reject(new Error('players not all at their tables: ' + JSON.stringify(progress))), 60000);
      workers.forEach((w, i) => {
        w.on('error', reject);
        w.on('message', (m) => {
          if (!m.progress) return;
          if (m.error) console.error('refused: ' + m.error);
          progress[i] = m;
          const ready = progress.reduce((s, p) => s + p.ready, 0), failed = progress.reduce((s, p) => s + p.failed, 0);
          if (ready + failed === total) {
            clearTimeout(t);
            if (failed) reject(new Error(failed + ' players could not join their tables')); else resolve();
          }
        });
      });
    });
    console.log(`${total} players at their tables; warming up ${o.warmup} s, then measuring ${o.seconds} s`);
    const before = o.soak ? audit(binary, dir) : null;
    await new Promise((r) => setTimeout(r, o.warmup * 1000));

    const hz = clockTicks();
    const cpu0 = cpuTicks(child.pid), t0 = process.hrtime.bigint();
    workers.forEach((w) => w.postMessage('go'));
    await new Promise((r) => setTimeout(r, o.seconds * 1000));
    const cpu1 = cpuTicks(child.pid), t1 = process.hrtime.bigint();
    const after = o.soak ? audit(binary, dir) : null;
    const results = await Promise.all(workers.map((w) => new Promise((resolve) => {
      w.on('message', (m) => { if (m.stats) resolve(m.stats); });
      w.postMessage('stop');
    })));
    await Promise.all(workers.map((w) => w.terminate()));

    const wall = Number(t1 - t0) / 1e9;
    const cpu = (cpu1 - cpu0) / hz / wall;
    const action = results.flatMap((r) => r.action).sort((a, b) => a - b);
    const seen = results.flatMap((r) => r.cardSeen).sort((a, b) => a - b);
    const refused = {};
    for (const r of results) for (const [k, v] of Object.entries(r.refused)) refused[k] = (refused[k] || 0) + v;
    const sum = (k) => results.reduce((s, r) => s + r[k], 0);
    const out = {
      tables: byTable.size, players: total, seconds: wall,
      actions: action.length, actionsPerSecond: action.length / wall,
      actionP50: percentile(action, 0.5), actionP99: percentile(action, 0.99), actionMax: action[action.length - 1] || 0,
      cardSeenP50: percentile(seen, 0.5), cardSeenP99: percentile(seen, 0.99),
      deals: sum('deals'), timeouts: sum('timeouts'), closed: sum('closed'), standUps: sum('standUps'),
      refused, serverCpu: cpu, loadLoopDelayP99: Math.max(...results.map((r) => r.loopDelayP99)),
    };
    console.log(`${out.tables} tables x ${o.players} players, think ${THINK_MS} ± ${THINK_SPREAD_MS} ms, ` +
      `${o.workers} load workers${o.pin === null ? '' : ', server pinned to CPU ' + o.pin}`);
    console.log(`action -> ack   ${out.actions} actions (${out.actionsPerSecond.toFixed(0)}/s) ` +
      `p50 ${out.actionP50.toFixed(2)} ms  p99 ${out.actionP99.toFixed(2)} ms  max ${out.actionMax.toFixed(2)} ms`);
    console.log(`cardSeen -> ack ${seen.length} p50 ${out.cardSeenP50.toFixed(2)} ms  p99 ${out.cardSeenP99.toFixed(2)} ms`);
    console.log(`server CPU      ${(cpu * 100).toFixed(1)} % of a core over ${wall.toFixed(1)} s; ${out.deals} deals ended`);
    console.log(`load generator  event-loop delay p99 ${out.loadLoopDelayP99.toFixed(2)} ms (worst worker)`);
    if (out.timeouts || out.closed || out.standUps || Object.keys(refused).length)
      console.log(`problems        ack time-outs ${out.timeouts}, closed ${out.closed}, stood up ${out.standUps}, ` +
        `refused ${JSON.stringify(refused)}`);
    console.log('BENCH-JSON ' + JSON.stringify(out));
    if (!out.actions) throw new Error('no action was acknowledged in the measured window');
    // Lost acknowledgements or connections make the figures another load's.
    if (out.timeouts || out.closed) process.exitCode = 1;
    if (o.soak) {
      const errors = out.timeouts + out.closed + out.standUps + Object.values(refused).reduce((a, b) => a + b, 0);
      console.log(`soak: ${total} connections for ${wall.toFixed(0)} s, ${out.deals} deals, ${out.actions} actions, ` +
        `${errors} errors, chips before ${before.chips} after ${after.chips}; audit at the end: ` +
        (after.ok ? 'chips conserved' : 'NOT conserved'));
      if (!before.ok || !after.ok) console.log(before.ok ? after.text : before.text);
      if (errors || !before.ok || !after.ok || !out.deals) process.exitCode = 1;
    }
  } finally {
    clearTimeout(watchdog);
    child.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
