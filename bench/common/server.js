// Starting mirvo-server for the benchmarks and the soak (bench/realtime/load.js, bench/tables/tables.js):
// its config (the caller's base merged with a --server-config file), the port it prints, the end of its log
// for the error when it does not start or dies, its CPU time from /proc, and stopping it.
'use strict';

const { spawn, execFileSync } = require('child_process');
const fs = require('fs');

// A JSON object from `file` merged over `base` (objects key by key, anything else replaced): for keys such
// as limits that a load would otherwise run into. No file: `base` as it is.
function mergeConfig(base, file) {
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

// Spawns `binary` with `args` (under `taskset -c pin` when `pin` is a CPU number). The child keeps the end
// of its standard error as `child.logTail()`.
function spawnLogged(binary, args, pin = null) {
  const child = pin === null || pin === undefined
    ? spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] })
    : spawn('taskset', ['-c', String(pin), binary, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-2000); });
  child.logTail = () => log.trim();
  return child;
}

// The port the child prints on its standard output (the first group of `pattern`); rejects when it exits
// first or prints none within `ms`.
function waitPort(child, pattern = /port (\d+)/, ms = 15000) {
  return new Promise((resolve, reject) => {
    let out = '';
    const t = setTimeout(() => reject(new Error('no port from ' + child.spawnfile)), ms);
    child.stdout.on('data', (d) => {
      out += d;
      const m = pattern.exec(out);
      if (m) { clearTimeout(t); resolve(Number(m[1])); }
    });
    child.once('exit', (code) => {
      clearTimeout(t);
      const tail = child.logTail ? child.logTail() : '';
      reject(new Error(child.spawnfile + ' exited with ' + code + (tail ? ': ' + tail : '')));
    });
  });
}

// mirvo-server on a free loopback port with the database `db` and the config `config` (an object, written
// to `configFile`), plus `args`. Resolves with {child, port}; a server that does not start is killed.
async function startServer(binary, { db, config, configFile, args = [], pin = null }) {
  if (config) fs.writeFileSync(configFile, JSON.stringify(config));
  const child = spawnLogged(binary, ['--port', '0', '--db', db, '--config', configFile, ...args], pin);
  try {
    return { child, port: await waitPort(child) };
  } catch (e) {
    child.kill('SIGKILL');
    throw e;
  }
}

// Resolves once the child has exited (SIGTERM first).
function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

function clockTicks() {
  try { return Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100; } catch (e) { return 100; }
}

// utime + stime of a process in clock ticks (fields 14 and 15 of /proc/<pid>/stat).
function cpuTicks(pid) {
  const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

module.exports = { mergeConfig, spawnLogged, waitPort, startServer, stop, clockTicks, cpuTicks };
