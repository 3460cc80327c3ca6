// A real Socket.IO server for the client's conformance tests.
// Usage: node peer-server.js <v4|v2> [port] [pingInterval] [pingTimeout] [log]
// Prints "PORT <n>" once it listens on 127.0.0.1; port 0 picks a free one. With "log", every event a client
// sends is printed as well, one line each: EVENT {"nsp","sid","event","args","ack"} (sid: the engine session).
'use strict';

const http = require('http');

const [flavour, portArg, intervalArg, timeoutArg, logArg] = process.argv.slice(2);
const port = Number(portArg || 0);
const pingInterval = Number(intervalArg || 25000);
const pingTimeout = Number(timeoutArg || 20000);
const logEvents = logArg === 'log';

const server = http.createServer();
let io;
if (flavour === 'v4') {
  const { Server } = require('socket.io');
  io = new Server(server, { allowEIO3: true, transports: ['websocket'], pingInterval, pingTimeout });
} else if (flavour === 'v2') {
  io = require('socket.io-v2')(server, { transports: ['websocket'], pingInterval, pingTimeout });
} else {
  console.error('usage: peer-server.js <v4|v2> [port] [pingInterval] [pingTimeout] [log]');
  process.exit(2);
}

const TEXT = 'नमस्ते ગુજરાતી 🂡 ₹';
// Why the last socket of each namespace left; read back with "lastLeave".
const leaves = {};

function handlers(nsp) {
  nsp.on('connection', (socket) => {
    if (logEvents) {
      socket.use((packet, next) => {
        const args = packet.slice(1);
        const ack = args.length > 0 && typeof args[args.length - 1] === 'function';
        if (ack) args.pop();
        const record = { nsp: nsp.name, sid: socket.conn.id, event: packet[0], args, ack };
        process.stdout.write('EVENT ' + JSON.stringify(record) + '\n');
        next();
      });
    }
    socket.emit('welcome', {
      nsp: nsp.name,
      token: socket.handshake.query.token || null,
      auth: socket.handshake.auth || null,
      text: TEXT,
    });
    socket.on('echo', (...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
      if (ack) ack(...args);
      else socket.emit('echo', ...args);
    });
    socket.on('isText', (text, ack) => ack(text === TEXT));
    socket.on('ask', () => {
      socket.emit('question', { q: 'ready?' }, (...answer) => socket.emit('answered', ...answer));
    });
    socket.on('kick', () => socket.disconnect());
    // From now on this connection's pings go unanswered.
    socket.on('mute', () => {
      const engine = socket.conn;
      const send = engine.sendPacket.bind(engine);
      engine.sendPacket = (type, ...rest) => (type === 'pong' ? undefined : send(type, ...rest));
    });
    socket.on('lastLeave', (ack) => ack({ leaves }));
    socket.on('disconnect', (reason) => { leaves[nsp.name] = reason; });
  });
}

handlers(io.of('/'));
handlers(io.of('/table-52'));

server.listen(port, '127.0.0.1', () => {
  console.log('PORT ' + server.address().port);
});
process.on('SIGTERM', () => process.exit(0));
// Started by a test over a pipe: a test binary that dies (a watchdog abort) takes its server with it.
if (require('fs').fstatSync(0).isFIFO()) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.resume();
}
