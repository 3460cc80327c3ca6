// Decodes the recorded stream with npm socket.io-client 2.x's own parsers (engine.io-parser, then
// socket.io-parser), the way that client decodes what it receives. Prints one JSON line.
// Usage: node node-decode.js <node_modules dir> <stream file> <passes>
'use strict';

const fs = require('fs');
const path = require('path');

const [modules, streamFile, passesArg] = process.argv.slice(2);
const clientDir = path.dirname(require.resolve('socket.io-client/package.json', { paths: [modules] }));
const from = (name) => require(require.resolve(name, { paths: [clientDir] }));
const eioParser = from('engine.io-parser');
const sioParser = from('socket.io-parser');
const clientVersion = require(path.join(clientDir, 'package.json')).version;

const frames = fs.readFileSync(streamFile, 'utf8').split('\n').filter((l) => l.length > 0);
const passes = Number(passesArg || 50);

let events = 0;
const decoder = new sioParser.Decoder();
decoder.on('decoded', (packet) => {
  if (packet.type === sioParser.EVENT && typeof packet.data[0] === 'string') events++;
});

function pass() {
  for (const f of frames) {
    const p = eioParser.decodePacket(f);
    if (p.type === 'message') decoder.add(p.data);
  }
}

for (let i = 0; i < 5; i++) pass();  // warm-up for the JIT
events = 0;
const start = process.hrtime.bigint();
for (let i = 0; i < passes; i++) pass();
const ns = Number(process.hrtime.bigint() - start);
console.log(JSON.stringify({
  client: clientVersion, frames: frames.length, passes, events: events / passes, nsPerFrame: ns / (passes * frames.length),
}));
