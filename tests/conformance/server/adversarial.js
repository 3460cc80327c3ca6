// What the server refuses: connections without a valid token, malformed frames, namespaces that name no
// table, oversized frames, and events that act for somebody else's user, seat or table.
'use strict';

const { guest, getTable, connect, emitAck, waitFor, rawSocket, check, run } = require('./lib');

async function refusedHandshake(server, query, what) {
  const raw = rawSocket(server.port, query);
  await raw.opened;
  const open = await raw.next((f) => f[0] === '0');
  check(JSON.parse(open.slice(1)).pingInterval > 0, what + ': open packet first');
  await raw.next((f) => f === '44"invalid_token"');
  await raw.closedPromise;
  check(!raw.frames.includes('40'), what + ': the root namespace is never joined');
}

async function authorised(server, token) {
  const raw = rawSocket(server.port, '&token=' + token);
  await raw.opened;
  await raw.next((f) => f[0] === '0');
  await raw.next((f) => f === '40');
  return raw;
}

async function scenario(server) {
  await refusedHandshake(server, '', 'no token');
  await refusedHandshake(server, '&token=0123456789abcdef', 'unknown token');

  const a = await guest(server.base, 'adv-device-a', 'Alice1');
  const b = await guest(server.base, 'adv-device-b', 'Bobby1');

  // The Authorization header is as good as the query key.
  {
    const WebSocket = require('path').join(__dirname, '..', 'node_modules', 'ws');
    const ws = new (require(WebSocket))('ws://127.0.0.1:' + server.port + '/socket.io/?EIO=3&transport=websocket',
      { headers: { Authorization: 'Bearer ' + a.token } });
    const frames = [];
    ws.on('message', (d) => frames.push(d.toString()));
    await new Promise((resolve, reject) => {
      const t = setTimeout(() => reject(new Error('no 40 with the header: ' + frames)), 5000);
      ws.on('message', () => { if (frames.includes('40')) { clearTimeout(t); resolve(); } });
    });
    ws.close();
  }

  // Malformed frames close that connection only; a ping on another one is still answered.
  const keeper = await authorised(server, a.token);
  const malformed = ['9', '4Z', '42[bad', '42{"not":"an array"}', '42[1,2]', '45-["binary"]', '43/x,[]x',
    '40/table-1,{"a":', '4' + '2["e",' + '['.repeat(200) + ']'.repeat(200) + ']'];
  for (const frame of malformed) {
    const raw = await authorised(server, a.token);
    raw.ws.send(frame);
    const code = await Promise.race([raw.closedPromise, new Promise((r) => setTimeout(() => r('open'), 3000))]);
    check(code !== 'open', 'malformed frame ' + JSON.stringify(frame.slice(0, 40)) + ' closes the connection');
  }
  {
    const raw = await authorised(server, a.token);
    raw.ws.send('42["x","' + 'y'.repeat(70000) + '"]');
    const code = await raw.closedPromise;
    check(code === 1009, 'an oversized frame is closed with 1009, got ' + code);
  }
  keeper.ws.send('2');
  await keeper.next((f) => f === '3');

  // Namespaces that name no table get an ERROR packet and leave the connection open.
  for (const nsp of ['/table-999', '/table-0', '/lobby', '/table-1x']) {
    keeper.ws.send('40' + nsp + ',');
    await keeper.next((f) => f === '44' + nsp + ',"Invalid namespace"');
  }
  keeper.ws.send('2');
  await keeper.next((f) => f === '3');
  keeper.ws.close();

  // Two people at one table; Alice tries to act for Bob.
  const seatA = await getTable(server.base, a);
  const seatB = await getTable(server.base, b);
  check(seatA.tableId === seatB.tableId && seatA.playerIndex !== seatB.playerIndex, 'both at one table');
  const ga = connect(server.base, '/', a.token);
  await waitFor(ga, 'connect');
  const [stolenUser] = await emitAck(ga, 'userConnected', { userId: b.id });
  check(stolenUser.status === false && stolenUser.message === 'names_another_user', 'userConnected for Bob refused');
  const [stolenBonus] = await emitAck(ga, 'redeemBonus', { userId: b.id });
  check(stolenBonus.status === false, 'redeemBonus for Bob refused');
  const [fakeChips] = await emitAck(ga, 'purchaseChips', { userId: a.id, chips: 123 });
  check(fakeChips.status === false && fakeChips.message === 'receipt_missing', 'chips without a receipt are refused');

  const ta = connect(server.base, '/table-' + seatA.tableId, a.token);
  await waitFor(ta, 'connect');
  const [asBob] = await emitAck(ta, 'assignSocket', { userId: b.id, playerIndex: seatB.playerIndex });
  check(asBob.status === false, 'assignSocket as Bob refused');
  const [onBobsSeat] = await emitAck(ta, 'assignSocket', { userId: a.id, playerIndex: seatB.playerIndex });
  check(onBobsSeat.status === false, "assignSocket on Bob's seat refused");
  const [peek] = await emitAck(ta, 'cardSeen', { playerId: seatB.playerIndex });
  check(peek.status === false && !peek.cards, "Bob's cards are not shown to Alice");
  for (const word of ['packed', 'chaal', 'show']) {
    const [act] = await emitAck(ta, 'action', { playerId: seatB.playerIndex, action: word, xFactor: 1 });
    check(act.status === false && act.message === 'names_another_player', word + ' for Bob refused');
  }
  const [standBob] = await emitAck(ta, 'stand-up', { playerId: seatB.playerIndex });
  check(standBob.status === false, 'standing Bob up refused');
  const [chatAsBob] = await emitAck(ta, 'chat', { senderPlayerIndex: seatB.playerIndex, senderUserName: 'Bobby1', message: 'hi' });
  check(chatAsBob.status === false, 'chat as Bob refused');
  const [seatElsewhere] = await emitAck(ta, 'seatInUser', { userId: a.id, tableId: seatA.tableId + 1 });
  check(seatElsewhere.status === false, 'seatInUser naming another table refused');
  const [bogus] = await emitAck(ta, 'action', { playerId: seatA.playerIndex, action: 'fold-everything', xFactor: 1 });
  check(bogus.status === false, 'an unknown action word is refused');
  const [unknown] = await emitAck(ta, 'noSuchEvent', {});
  check(unknown.status === false && unknown.message === 'unknown_event', 'unknown events are refused');

  // Bob's seat is untouched: his own table connection still sees himself seated and playing.
  const tb = connect(server.base, '/table-' + seatB.tableId, b.token);
  await waitFor(tb, 'connect');
  const init = waitFor(tb, 'tableInit');
  const [own] = await emitAck(tb, 'assignSocket', { userId: b.id, playerIndex: seatB.playerIndex });
  check(own.status === true, "Bob's own assignSocket accepted");
  const state = await init;
  const bob = state.players[String(seatB.playerIndex)];
  check(bob && bob.user_id === b.id && bob.mode !== 'exit', 'Bob still holds his seat');
  check(/refused action from user \d+ at table \d+: names_another_player/.test(server.log()),
    'refusals are logged');
  // A private table's namespace is closed to people neither seated there nor invited.
  const c = await guest(server.base, 'adv-device-c', 'Carol1');
  const privateSeat = await getTable(server.base, c, { gameMode: 'PrivateYaarDost', bootAmount: '500' });
  const outsider = await authorised(server, a.token);
  outsider.ws.send('40/table-' + privateSeat.tableId + ',');
  await outsider.next((f) => f === '44/table-' + privateSeat.tableId + ',"not_invited_to_private_table"');
  const insider = await authorised(server, c.token);
  insider.ws.send('40/table-' + privateSeat.tableId + ',');
  await insider.next((f) => f === '40/table-' + privateSeat.tableId + ',');
  outsider.ws.close(); insider.ws.close();

  ta.close(); tb.close(); ga.close();
}

run(scenario, { timeScale: 0.1, turnSeconds: 300, betweenDealsSeconds: 2, botThinkSeconds: 1, maxFrameBytes: 65536 });
