// Many tables at once on the real server: guests sign in over the web service, are seated by "me/getTable",
// join their table's channel over Engine.IO 3 / WebSocket and play, each thinking 500 ± 250 ms before acting
// on his turn. Prints p50/p99 of action → acknowledgement and the server's CPU over the measured window
// (utime + stime from /proc/<pid>/stat), then one "BENCH-JSON {...}" line.
// Usage: node tables.js <path to mirvo-server> [--tables N (200)] [--players N (5)] [--seconds S (30)]
//        [--warmup S (10)] [--workers N (4)] [--pin CPU] [--seed N] [--server-config FILE] [--soak 1]
//        [--min-bought CHIPS (0)]
// The players follow their seat's balance and the stakes from the table's records and never stake more than
// it holds (they pack, or show when that is possible and paid for). One left short of the boot after a deal
// stands up, buys the first pack of the client's store settings from the server's simulated store, has its
// receipt credited with "purchaseChips" on the global channel and sits again with "seatInUser".
// --soak 1: a soak rather than a measurement: any refusal, lost acknowledgement, closed connection, store
// purchase not paid, seat refused or stand-up by the server is an error; the server's chip audit (`admin
// audit`, taken with the receipts held back) must find chips conserved at the start and the end, and the
// chips after must be the chips before plus those the players had credited. Prints "soak: ..." lines with
// the connections, deals, actions, errors by kind, the broke players' purchases, the chips before, after and
// bought and the audits, and exits 1 on an error, or when fewer than --min-bought chips were bought.
// Loopback only. The players answer the table's pings; they never ask for side shows. Exits 1 when players
// cannot join, no action is acknowledged, or acknowledgements or connections are lost.
'use strict';

const { execFileSync } = require('child_process');
const { Worker, isMainThread, parentPort, workerData } = require('worker_threads');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { mergeConfig, startServer, stop, clockTicks, cpuTicks } = require('../common/server');

const NODE_MODULES = path.join(__dirname, '..', '..', 'tests', 'conformance', 'node_modules');
const STORE_SETTINGS = path.join(__dirname, '..', '..', 'assets', 'config', 'store.json');
const THINK_MS = 500, THINK_SPREAD_MS = 250, PING_MS = 25000, ACK_TIMEOUT_MS = 10000, RETRY_MS = 2000;
const BOOT = 1000;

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
  const { port, players, seed, store } = workerData;
  // How late this thread runs its callbacks: a busy load generator would show here, not in the server.
  const loopDelay = monitorEventLoopDelay({ resolution: 5 });
  loopDelay.enable();
  // refused: refusals by message; store: store purchases not paid, by answer; seatIn: seats refused after a
  // purchase; standUps: players the server stood up. leftBroke, packs, bought: players who left short of
  // the boot, the packs they bought and the chips credited for them (counted from the start, not the window).
  const stats = { action: [], cardSeen: [], refused: {}, store: {}, seatIn: 0, timeouts: 0, deals: 0, closed: 0,
    standUps: 0, leftBroke: 0, packs: 0, bought: 0 };
  let measuring = false, ready = 0, failed = 0;
  // While the main thread audits the database no receipt is redeemed, so that the chips credited are known
  // exactly at the audit's snapshot.
  let holding = false, holdAsked = false, redeeming = 0;
  const heldBack = [];

  function count(map, key) { map[key] = (map[key] || 0) + 1; }
  const truthy = (v) => v === true || v === 'true';

  function maybeHeld() {
    if (!holdAsked || redeeming) return;
    holdAsked = false;
    parentPort.postMessage({ held: true, bought: stats.bought, packs: stats.packs, leftBroke: stats.leftBroke });
  }

  function player(p, index) {
    const nsp = '/table-' + p.tableId;
    let me = p.playerIndex;  // the seat, -1 while standing
    const random = rng(seed * 7919 + index + 1);
    const counter = firstSeat.get(p.tableId) === me;  // one player of each table counts its deals
    const url = 'ws://127.0.0.1:' + port + '/socket.io/?EIO=3&transport=websocket&token=' + p.token;
    const ws = new WebSocket(url, { perMessageDeflate: false });
    const pending = new Map();  // "nsp ackId" → {kind, sent, measured, then, lost}
    let nextAck = 0, joined = false, inDeal = false, seen = false, showPossible = false;
    let current = 0, turnTimer = null, acting = false, seated = true, leaving = false, boot = p.boot;
    // What the server last told of this seat: its balance and what each action costs (`computeVal`).
    const mine = { balance: null, cv: {} };

    // `then(ack)` on the acknowledgement; `lost()` when none comes in time.
    function emitOn(space, event, payload, kind, then, lost) {
      if (ws.readyState !== 1) return;
      let id = '';
      if (kind) {
        id = String(nextAck++);
        const key = space + ' ' + id;
        const entry = { kind, sent: process.hrtime.bigint(), measured: measuring, then };
        entry.timer = setTimeout(() => {
          pending.delete(key);
          if (entry.measured) stats.timeouts++;
          acting = false;
          if (lost) lost();
        }, ACK_TIMEOUT_MS);
        pending.set(key, entry);
      }
      const frame = JSON.stringify(payload === undefined ? [event] : [event, payload]);
      ws.send('42' + (space === '/' ? '' : space + ',') + id + frame);
    }
    const emit = (event, payload, kind, then, lost) => emitOn(nsp, event, payload, kind, then, lost);

    function refusal(ack) {
      if (measuring) count(stats.refused, (ack && ack.message) || 'unknown');
    }

    function note(entry, bootPaid) {
      if (!entry || typeof entry !== 'object') return;
      if (Number.isFinite(entry.balance)) mine.balance = entry.balance - bootPaid;
      if (entry.computeVal && typeof entry.computeVal === 'object') Object.assign(mine.cv, entry.computeVal);
      if ('isShowPossible' in entry) showPossible = truthy(entry.isShowPossible);
    }

    // What the server said the seat holds covers the stake of `word` (unknown figures: the server decides).
    function canPay(word) {
      const cost = mine.cv[word];
      return word === 'packed' || mine.balance === null || !Number.isFinite(cost) || cost <= mine.balance;
    }

    // A stake the seat cannot pay gives way to a show when one is possible and paid for, else to a pack.
    function within(word) {
      if (canPay(word)) return word;
      return showPossible && canPay('show') ? 'show' : 'packed';
    }

    function act(word) {
      emit('action', { playerId: me, action: word, xFactor: 1 }, 'action', (ack) => {
        const ok = ack && ack.status === true;
        if (!ok) {
          refusal(ack);
          // A stake the table refuses all the same (a show not possible) gives way to a pack.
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
      if (!seated || !inDeal || current !== me || acting) return;
      acting = true;
      const word = choose();
      if (word === 'blind' || seen) return act(within(word));
      emit('cardSeen', { playerId: me }, 'cardSeen', (ack) => {
        if (ack && ack.cards) {
          seen = true;
          note(ack, 0);
        }
        act(within(choose()));  // a blind only if the cards could not be seen
      });
    }

    function turn(playerId) {
      current = playerId;
      if (current !== me) {
        if (turnTimer) clearTimeout(turnTimer);
        turnTimer = null;
        return;
      }
      if (!turnTimer && !acting && inDeal && seated)
        turnTimer = setTimeout(think, THINK_MS - THINK_SPREAD_MS + random() * 2 * THINK_SPREAD_MS);
    }

    // Short of the boot between deals, as a player would: stand up, buy the store's pack with the receipt
    // credited by the server, and sit again.
    function leaveBroke() {
      if (leaving) return;
      leaving = true;
      stats.leftBroke++;
      if (!seated) return buy();
      const pid = me;
      seated = false;
      inDeal = false;
      me = -1;
      emit('stand-up', { playerId: pid }, 'standUp', (ack) => {
        if (!ack || ack.status !== true) refusal(ack);
        buy();
      }, buy);
    }

    function buy() {
      const retry = (why) => {
        if (measuring) count(stats.store, why);
        setTimeout(buy, RETRY_MS);
      };
      request(port, 'POST', '/store/v1/purchase',
        { app: store.appId, product: store.productId, account: String(p.id), country: store.country }).then((r) => {
        if (r && r.status === 'paid' && typeof r.receipt === 'string') return redeem(r.receipt);
        retry((r && (r.status || (r.error && r.error.code))) || 'no_answer');
      }, () => retry('unreachable'));
    }

    function redeem(receipt) {
      if (holding) return heldBack.push(() => redeem(receipt));
      redeeming++;
      const done = () => { redeeming--; maybeHeld(); };
      emitOn('/', 'purchaseChips', { userId: p.id, chips: store.chips, receipt }, 'purchase', (ack) => {
        done();
        if (ack && ack.status === true && Number.isFinite(ack.chips)) {
          stats.packs++;
          stats.bought += ack.chips;
          if (Number.isFinite(ack.balance)) mine.balance = ack.balance;
          return sitIn();
        }
        refusal(ack);
        setTimeout(buy, RETRY_MS);
      }, () => { done(); sitIn(); });
    }

    function sitIn() {
      if (mine.balance !== null && mine.balance < boot) return buy();
      emit('seatInUser', { userId: p.id, tableId: p.tableId });  // answered by "seatInServerResponse"
    }

    function onEvent(name, payload) {
      switch (name) {
        case 'roundInit': {
          if (Number.isFinite(payload.boot)) boot = payload.boot;
          const entry = payload.players && payload.players[String(me)];
          inDeal = seated && !!entry && entry.mode === 'playing';
          seen = false;
          acting = false;
          mine.cv = {};
          // The deal's full record shows the balances brought to it, before the boot.
          note(entry, inDeal ? boot : 0);
          turn(payload.currentPlayerId);
          break;
        }
        case 'action':
          note(payload.players && payload.players[String(me)], 0);
          if ('currentPlayerId' in payload) turn(payload.currentPlayerId);
          break;
        case 'timer':
          if (!payload.preSideShowRequest) turn(payload.currentPlayerId);
          break;
        case 'recalculate':
          if (Array.isArray(payload.players))
            for (const e of payload.players) if (e && e.id === me && Number.isFinite(e.balance)) mine.balance = e.balance;
          if ('currentPlayerId' in payload) turn(payload.currentPlayerId);
          if (seated && !inDeal && mine.balance !== null && mine.balance < boot) leaveBroke();
          break;
        case 'card-seen':
          seen = true;
          note(payload, 0);
          break;
        case 'roundComplete':
          note(payload.players && payload.players[String(me)], 0);
          inDeal = false;
          turn(0);
          if (measuring && counter) stats.deals++;
          if (seated && mine.balance !== null && mine.balance < boot) leaveBroke();
          break;
        case 'purchaseChips':
          if (payload.playerId === me && Number.isFinite(payload.balance)) mine.balance = payload.balance;
          break;
        case 'seatInServerResponse':
          if (!leaving) break;
          if (truthy(payload.status) && Number.isInteger(payload.playerIndex) && payload.playerIndex > 0) {
            me = payload.playerIndex;
            seated = true;
            leaving = false;
          } else {
            if (measuring) stats.seatIn++;
            setTimeout(sitIn, RETRY_MS);
          }
          break;
        case 'leaveFuncPing':
          emit('ACK leaveFuncPing');
          break;
        case 'packPing':
          emit('ACK packPing', { userId: p.id, playerId: me, tableId: p.tableId });
          break;
        case 'uiStandup':
          // The server stood him up (he stays as a watcher): an error, then he buys chips and sits again.
          if (measuring) stats.standUps++;
          seated = false;
          inDeal = false;
          me = -1;
          leaving = false;
          leaveBroke();
          break;
      }
    }

    ws.on('message', (data) => {
      const f = data.toString();
      if (f[0] !== '4') return;  // open, pong
      const packet = decodeFrame(f);
      if (!packet) return;
      if (packet.nsp === '/' && packet.type === 0) {
        ws.send('40' + nsp + ',');
        return;
      }
      if (packet.nsp !== nsp && packet.nsp !== '/') return;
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
        const key = packet.nsp + ' ' + packet.id;
        const entry = pending.get(key);
        if (!entry) return;
        pending.delete(key);
        clearTimeout(entry.timer);
        if (entry.measured && (entry.kind === 'action' || entry.kind === 'cardSeen'))
          stats[entry.kind].push(Number(process.hrtime.bigint() - entry.sent) / 1e6);
        const ack = Array.isArray(packet.data) ? packet.data[0] : undefined;
        if (entry.then) entry.then(ack);
      } else if (packet.type === 2 && packet.nsp === nsp && Array.isArray(packet.data) &&
                 typeof packet.data[0] === 'string') {
        const body = packet.data[1];
        onEvent(packet.data[0], body && typeof body === 'object' ? body : {});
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
    } else if (m === 'hold') {
      holding = true;
      holdAsked = true;
      maybeHeld();
    } else if (m === 'release') {
      holding = false;
      for (const redeemLater of heldBack.splice(0)) redeemLater();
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

// A form request to the server's web service or store; resolves with the JSON answer (errors too).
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
    req.setTimeout(ACK_TIMEOUT_MS, () => req.destroy(new Error(route + ': no answer')));
    req.on('error', reject);
    req.end(method === 'GET' ? undefined : body);
  });
}

// A guest signs in and is seated; the server fills the fullest table of these stakes first.
async function seatGuest(port, n) {
  const g = await request(port, 'POST', '/ws/guestuser', { device_unique_id: 'bench-tables-' + n, username: 'Load' + n });
  if (g.status !== true) throw new Error('guestuser refused: ' + JSON.stringify(g));
  const user = g.data.user;
  const t = await request(port, 'POST', '/ws/me/getTable', { gameMode: 'PureTeenPatti', tableNum: '1', deckNum: '1',
    maxBlind: '4', bootAmount: String(BOOT), maxBet: '128000', potLimit: '1024000', isLimit: '1' }, user.token);
  if (t.status !== true) throw new Error('getTable refused: ' + JSON.stringify(t));
  return { id: user.id, token: user.token, name: user.username, tableId: t.data.table_id,
    playerIndex: t.data.playerIndex, boot: BOOT };
}

// The pack the players buy when broke: the client's store settings (assets/config/store.json), its first pack
// that the server's store has on sale.
async function storePack(port) {
  const settings = JSON.parse(fs.readFileSync(STORE_SETTINGS, 'utf8'));
  const list = await request(port, 'GET', '/store/v1/catalogue?app=' + encodeURIComponent(settings.appId) +
    '&country=' + encodeURIComponent(settings.country));
  const onSale = new Set((Array.isArray(list.products) ? list.products : []).map((p) => p && p.id));
  const pack = (settings.packs || []).find((p) => onSale.has(p.productId) && Number.isInteger(p.productChips));
  if (!pack) throw new Error('the store sells none of the packs of ' + STORE_SETTINGS + ': ' + JSON.stringify(list));
  return { appId: settings.appId, country: settings.country, productId: pack.productId, chips: pack.productChips };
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

function parseArgs(argv) {
  const o = { tables: 200, players: 5, seconds: 30, warmup: 10, workers: 4, pin: null, seed: 1, soak: 0,
    'min-bought': 0 };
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

// The server's chip audit of its database while it runs: {ok, chips (balances + open pots), issued, text}.
function audit(binary, dir) {
  let text = '', ok = false;
  try {
    text = execFileSync(binary, ['--db', path.join(dir, 'db'), '--', 'admin', 'audit'], { encoding: 'utf8' });
    ok = /chips conserved/.test(text) && !/NOT conserved/.test(text);
  } catch (e) {
    text = String(e.stdout || '') + String(e.stderr || e.message);
  }
  const m = /balances \+ open pots (-?\d+)/.exec(text);
  const issued = /chips issued (-?\d+)/.exec(text);
  return { ok, chips: m ? Number(m[1]) : NaN, issued: issued ? Number(issued[1]) : NaN, text: text.trim() };
}

// The audit with every receipt redemption held back: `bought` and `packs` are then the chips and packs the
// players had credited up to the audit's snapshot, `leftBroke` how often they had left the table for them.
async function heldAudit(binary, dir, workers) {
  const held = await Promise.all(workers.map((w) => new Promise((resolve) => {
    const on = (m) => {
      if (!m.held) return;
      w.off('message', on);
      resolve(m);
    };
    w.on('message', on);
    w.postMessage('hold');
  })));
  const a = audit(binary, dir);
  workers.forEach((w) => w.postMessage('release'));
  for (const k of ['bought', 'packs', 'leftBroke']) a[k] = held.reduce((s, h) => s + h[k], 0);
  return a;
}

const thousands = (n) => Number.isFinite(n) ? n.toLocaleString('en-US') : String(n);

async function main() {
  const binary = process.argv[2];
  if (!binary || binary.startsWith('--')) {
    console.error('usage: node tables.js <mirvo-server> [--tables N] [--players N] [--seconds S] [--warmup S] ' +
      '[--workers N] [--pin CPU] [--seed N] [--server-config FILE] [--soak 1] [--min-bought CHIPS]');
    process.exit(2);
  }
  const o = parseArgs(process.argv.slice(2));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirvo-tables-'));
  let child = null;
  const watchdog = setTimeout(() => { console.error('watchdog'); if (child) child.kill(); process.exit(1); },
    (o.seconds + o.warmup + 180) * 1000);
  try {
    const config = mergeConfig({ passwordHash: { opsLimit: 1, memLimitKiB: 64 }, realtime: { botsPerTable: 0 } },
      o.serverConfig);
    // Every player of the benchmark is a new guest from 127.0.0.1.
    config.requestLimits = Object.assign({ newAccountsPerAddress: 0 }, config.requestLimits);
    const started = await startServer(binary, { db: path.join(dir, 'db'), config, configFile: path.join(dir, 'o.json'),
      pin: o.pin });
    child = started.child;
    const port = started.port;
    const store = await storePack(port);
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
      new Worker(__filename, { workerData: { port, players, seed: o.seed * 101 + w, store } }));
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
    const before = o.soak ? await heldAudit(binary, dir, workers) : null;
    await new Promise((r) => setTimeout(r, o.warmup * 1000));

    const hz = clockTicks();
    const cpu0 = cpuTicks(child.pid), t0 = process.hrtime.bigint();
    workers.forEach((w) => w.postMessage('go'));
    await new Promise((r) => setTimeout(r, o.seconds * 1000));
    const cpu1 = cpuTicks(child.pid), t1 = process.hrtime.bigint();
    const after = o.soak ? await heldAudit(binary, dir, workers) : null;
    const results = await Promise.all(workers.map((w) => new Promise((resolve) => {
      w.on('message', (m) => { if (m.stats) resolve(m.stats); });
      w.postMessage('stop');
    })));
    await Promise.all(workers.map((w) => w.terminate()));

    const wall = Number(t1 - t0) / 1e9;
    const cpu = (cpu1 - cpu0) / hz / wall;
    const action = results.flatMap((r) => r.action).sort((a, b) => a - b);
    const seen = results.flatMap((r) => r.cardSeen).sort((a, b) => a - b);
    const merged = (k) => {
      const m = {};
      for (const r of results) for (const [kind, v] of Object.entries(r[k])) m[kind] = (m[kind] || 0) + v;
      return m;
    };
    const refused = merged('refused'), storeFailures = merged('store');
    const sum = (k) => results.reduce((s, r) => s + r[k], 0);
    const out = {
      tables: byTable.size, players: total, seconds: wall,
      actions: action.length, actionsPerSecond: action.length / wall,
      actionP50: percentile(action, 0.5), actionP99: percentile(action, 0.99), actionMax: action[action.length - 1] || 0,
      cardSeenP50: percentile(seen, 0.5), cardSeenP99: percentile(seen, 0.99),
      deals: sum('deals'), timeouts: sum('timeouts'), closed: sum('closed'), standUps: sum('standUps'),
      refused, storeFailures, seatInRefused: sum('seatIn'), leftBroke: sum('leftBroke'), packs: sum('packs'),
      bought: sum('bought'), serverCpu: cpu, loadLoopDelayP99: Math.max(...results.map((r) => r.loopDelayP99)),
    };
    const failures = (m) => Object.values(m).reduce((a, b) => a + b, 0);
    console.log(`${out.tables} tables x ${o.players} players, think ${THINK_MS} ± ${THINK_SPREAD_MS} ms, ` +
      `${o.workers} load workers${o.pin === null ? '' : ', server pinned to CPU ' + o.pin}`);
    console.log(`action -> ack   ${out.actions} actions (${out.actionsPerSecond.toFixed(0)}/s) ` +
      `p50 ${out.actionP50.toFixed(2)} ms  p99 ${out.actionP99.toFixed(2)} ms  max ${out.actionMax.toFixed(2)} ms`);
    console.log(`cardSeen -> ack ${seen.length} p50 ${out.cardSeenP50.toFixed(2)} ms  p99 ${out.cardSeenP99.toFixed(2)} ms`);
    console.log(`server CPU      ${(cpu * 100).toFixed(1)} % of a core over ${wall.toFixed(1)} s; ${out.deals} deals ended`);
    console.log(`load generator  event-loop delay p99 ${out.loadLoopDelayP99.toFixed(2)} ms (worst worker)`);
    console.log(`left broke      ${out.leftBroke} times, bought ${out.packs} packs of ${store.productId} ` +
      `(${thousands(out.bought)} chips) and sat again`);
    const errors = out.timeouts + out.closed + out.standUps + failures(refused) + failures(storeFailures) +
      out.seatInRefused;
    const errorLine = `ack time-outs ${out.timeouts}, connections closed ${out.closed}, stood up by the server ` +
      `${out.standUps}, refused ${JSON.stringify(refused)}, store purchases not paid ${JSON.stringify(storeFailures)}, ` +
      `seats refused after buying ${out.seatInRefused}`;
    if (errors) console.log(`problems        ${errorLine}`);
    console.log('BENCH-JSON ' + JSON.stringify(out));
    if (!out.actions) throw new Error('no action was acknowledged in the measured window');
    // Lost acknowledgements or connections make the figures another load's.
    if (out.timeouts || out.closed) process.exitCode = 1;
    if (o.soak) {
      // Chips come into play only through the store while the players play (no bots, no rewards).
      const bought = after.bought - before.bought;
      const balanced = after.chips === before.chips + bought;
      console.log(`soak: ${total} connections for ${wall.toFixed(0)} s, ${out.deals} deals, ${out.actions} actions`);
      console.log(`soak: errors ${errors} (${errorLine})`);
      console.log(`soak: left broke, bought chips ${after.leftBroke - before.leftBroke} times ` +
        `(${after.packs - before.packs} packs) between the audits`);
      console.log(`soak: chips before ${thousands(before.chips)}, after ${thousands(after.chips)}, bought ` +
        `${thousands(bought)}: after ${balanced ? '=' : '!='} before + bought; chips issued by the server meanwhile ` +
        `${thousands(after.issued - before.issued)}`);
      console.log(`soak: audit at the start: ${before.ok ? 'chips conserved' : 'NOT conserved'}, at the end: ` +
        (after.ok ? 'chips conserved' : 'NOT conserved'));
      if (!before.ok || !after.ok) console.log(before.ok ? after.text : before.text);
      if (errors || !before.ok || !after.ok || !balanced || !out.deals) process.exitCode = 1;
      if (bought < o['min-bought']) {
        console.log(`soak: ${thousands(bought)} chips bought, fewer than --min-bought ${thousands(o['min-bought'])}`);
        process.exitCode = 1;
      }
    }
  } finally {
    clearTimeout(watchdog);
    if (child) await stop(child);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
