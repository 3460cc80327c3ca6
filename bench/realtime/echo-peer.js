// The npm socket.io 4.x server with allowEIO3, answering "benchEcho" with its own arguments.
// Prints "PORT <n>" once it listens on 127.0.0.1.
'use strict';
const path = require('path');
const http = require('http');
const { Server } = require(path.join(__dirname, '..', '..', 'tests', 'conformance', 'node_modules', 'socket.io'));

const server = http.createServer();
const io = new Server(server, { allowEIO3: true, transports: ['websocket'] });
io.on('connection', (socket) => {
  socket.on('benchEcho', (...args) => {
    const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    if (ack) ack(...args);
  });
});
server.listen(0, '127.0.0.1', () => console.log('PORT ' + server.address().port));
