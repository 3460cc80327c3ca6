// A guest signs in over the web service, is seated by "me/getTable", joins the table's namespace with
// socket.io-client 2.x and plays one whole deal against the bots: the events must come in the order the
// client relies on, the acknowledgements must carry what they promise, and the balance must end where the
// ledger says.
'use strict';

const { guest, getTable, connect, emitAck, waitFor, check, request, run } = require('./lib');

async function scenario(server) {
  const me = await guest(server.base, 'conformance-device-1', 'Player1');
  const seat = await getTable(server.base, me);
  check(seat.playerIndex === 1, 'first person at a table gets seat 1, got ' + seat.playerIndex);

  const global = connect(server.base, '/', me.token);
  await waitFor(global, 'connect');
  const daily = waitFor(global, 'dailyRewards');
  const [announced] = await emitAck(global, 'userConnected', { userId: me.id });
  check(announced.status === true, 'userConnected acknowledged');
  const reward = await daily;
  check(typeof reward.balance === 'number' && reward.balance > 0, 'daily reward carries the balance');

  const table = connect(server.base, '/table-' + seat.tableId, me.token);
  const seen = [];
  const names = ['tableInit', 'roundInit', 'timer', 'action', 'card-seen', 'cardSeenPlayer', 'roundComplete',
    'allCards', 'recalculate', 'leaveFuncPing', 'side-show-request', 'side-show-server-response',
    'side-show-close', 'packPing', 'notEnoughBalance', 'leave', 'standUpUser', 'autoPackedExitUser'];
  for (const n of names) table.on(n, (p) => seen.push({ n, p }));
  await waitFor(table, 'connect');
  const init = waitFor(table, 'tableInit');
  const [assigned] = await emitAck(table, 'assignSocket', { userId: me.id, playerIndex: seat.playerIndex,
    userName: me.name, balance: 0, avatar: 'GuestProfilePic_1', isOnConnectTime: true });
  check(assigned.status === true, 'assignSocket acknowledged');
  const tableInit = await init;
  check(seen[0].n === 'tableInit', 'tableInit comes first on the table channel');
  check(tableInit.players && tableInit.players[String(seat.playerIndex)], 'tableInit shows my seat');
  check(Object.keys(tableInit.players).length >= 2, 'bots fill the table');
  for (const k of ['isLimit', 'bet', 'pot', 'boot', 'blind', 'chaal', 'potValue', 'betAmount'])
    check(k in tableInit, 'tableInit carries ' + k);

  // Play the next deal from its start.
  const round = await waitFor(table, 'roundInit', () => true, 20000);
  const start = seen.findIndex((e) => e.n === 'roundInit' && e.p === round);
  let mine = round.players[String(seat.playerIndex)];
  check(mine && mine.mode === 'playing', 'I am dealt in');
  let hand = null;
  let actions = 0;
  let current = round.currentPlayerId;
  let showPossible = false;
  let pending = false;
  const ended = () => seen.slice(start).some((e) => e.n === 'roundComplete');
  const done = waitFor(table, 'recalculate', ended, 30000);
  async function myTurn() {
    if (pending || current !== seat.playerIndex) return;
    pending = true;
    try {
      if (!hand) {
        const [record] = await emitAck(table, 'cardSeen', { playerId: seat.playerIndex });
        check(record && record.cards && Array.isArray(record.cards.playerHands) &&
          record.cards.playerHands.length === round.dealCardCount, 'cardSeen answers my hand');
        check(record.computeVal && 'chaal' in record.computeVal, 'the hand record carries the stakes');
        hand = record;
        showPossible = record.isShowPossible === 'true' || record.isShowPossible === true;
      }
      const word = actions === 0 ? 'chaal' : (showPossible ? 'show' : 'packed');
      const [ack] = await emitAck(table, 'action', { playerId: seat.playerIndex, action: word, xFactor: 1 });
      check(ack.status === true, word + ' accepted: ' + JSON.stringify(ack));
      actions += 1;
    } finally {
      pending = false;
    }
  }
  table.on('action', (p) => {
    if ('currentPlayerId' in p) current = p.currentPlayerId;
    const entry = p.players && p.players[String(seat.playerIndex)];
    if (entry && 'isShowPossible' in entry) showPossible = entry.isShowPossible === true || entry.isShowPossible === 'true';
    myTurn().catch((e) => { console.error(e); process.exit(1); });
  });
  // Betting opens with a recalculation that names the first player to act.
  table.on('recalculate', (p) => {
    if (ended()) return;
    if ('currentPlayerId' in p) current = p.currentPlayerId;
    myTurn().catch((e) => { console.error(e); process.exit(1); });
  });
  table.on('leaveFuncPing', () => table.emit('ACK leaveFuncPing'));
  table.on('packPing', (p) => table.emit('ACK packPing', { userId: me.id, playerId: seat.playerIndex, tableId: seat.tableId }));
  await myTurn();
  const recalc = await done;

  const deal = seen.slice(start).map((e) => e.n);
  const order = (a, b) => deal.indexOf(a) >= 0 && deal.lastIndexOf(b) > deal.indexOf(a);
  check(order('roundInit', 'timer'), 'a timer follows roundInit: ' + deal.join(','));
  check(order('timer', 'action'), 'actions follow the first timer');
  check(order('action', 'roundComplete'), 'the deal ends with roundComplete');
  check(order('roundComplete', 'recalculate'), 'recalculate follows roundComplete');
  const opening = seen.slice(start).find((e) => e.n === 'recalculate').p;
  check(deal.indexOf('recalculate') < deal.indexOf('roundComplete') &&
    opening.currentPlayerId === round.currentPlayerId, 'betting opens with a recalculate naming the first player');
  if (deal.includes('allCards')) check(order('allCards', 'roundComplete'), 'allCards before roundComplete');
  check(!deal.includes('packPing') && !deal.includes('autoPackedExitUser'), 'I was never auto-packed');
  check(actions >= 1 || seen.slice(start).some((e) => e.n === 'roundComplete'), 'I acted or the deal ended first');

  const complete = seen.slice(start).find((e) => e.n === 'roundComplete').p;
  check(Array.isArray(complete.winners) && complete.winners.length >= 1, 'roundComplete names the winners');
  const pot = complete.winners.reduce((s, w) => s + w.amount, 0);
  check(pot > 0, 'the pot is paid out');
  check(recalc.potValue === 0, 'the pot is empty after the deal');
  check(recalc.currentPlayerId === 0, 'nobody is to act once the deal is settled');
  const order0 = Object.keys(round.players).map(Number);
  check(JSON.stringify(recalc.players.map((p) => p.id)) === JSON.stringify(order0),
    'recalculate lists the players in the order of roundInit');
  const myRecalc = recalc.players.find((p) => p.id === seat.playerIndex);
  const profile = await request(server.base, 'GET', '/ws/me/profile', null, me.token);
  check(profile.data.balance === myRecalc.balance,
    'seat balance ' + myRecalc.balance + ' equals the account balance ' + profile.data.balance);
  await waitFor(table, 'leaveFuncPing', () => true, 5000).catch(() => {});

  // Chat reaches the others only; with nobody else here the sender gets nothing back.
  const [chatAck] = await emitAck(table, 'chat', { senderPlayerIndex: seat.playerIndex, senderUserName: 'x', message: 'hi' });
  check(chatAck.status === true, 'chat accepted');
  const [leaveAck] = await emitAck(table, 'leave');
  check(leaveAck.status === true, 'leave accepted');
  table.close();
  global.close();
}

run(scenario, { timeScale: 0.2, turnSeconds: 30, betweenDealsSeconds: 5, botThinkSeconds: 1 });
