// Two guests share a table; before its first deal the administrator lowers one of them below the boot. When
// the deal starts that person is stood up: he alone gets "uiStandup" and "notEnoughBalance" for his seat, the
// other gets the ordinary "standUpUser" record, nobody gets both, and the deal goes on without him.
'use strict';

const { guest, getTable, connect, emitAck, waitFor, check, request, run } = require('./lib');

const TRACKED = ['roundInit', 'standUpUser', 'uiStandup', 'notEnoughBalance', 'leave', 'autoPackedExitUser'];

async function join(server, who, seat) {
  const table = connect(server.base, '/table-' + seat.tableId, who.token);
  const seen = [];
  for (const n of TRACKED) table.on(n, (p) => seen.push({ n, p }));
  table.on('leaveFuncPing', () => table.emit('ACK leaveFuncPing'));
  await waitFor(table, 'connect');
  const [ack] = await emitAck(table, 'assignSocket', { userId: who.id, playerIndex: seat.playerIndex,
    userName: who.name, balance: 0, avatar: 'GuestProfilePic_1', isOnConnectTime: true });
  check(ack.status === true, 'assignSocket acknowledged');
  return { table, seen };
}

async function scenario(server) {
  const short = await guest(server.base, 'standup-device-1', 'Shorty');
  const other = await guest(server.base, 'standup-device-2', 'Stays');
  const shortSeat = await getTable(server.base, short);
  const otherSeat = await getTable(server.base, other);
  check(shortSeat.tableId === otherSeat.tableId, 'both guests sit at the same table');
  const a = await join(server, short, shortSeat);
  const b = await join(server, other, otherSeat);

  const code = await server.admin('set-balance', short.id, 500);
  check(code === 0, 'admin set-balance succeeded');
  check(!a.seen.concat(b.seen).some((e) => e.n === 'roundInit'), 'the balance was lowered before the first deal');

  const standUp = waitFor(b.table, 'standUpUser', (p) => p.playerId === shortSeat.playerIndex, 20000);
  const forced = waitFor(a.table, 'uiStandup', () => true, 20000);
  const offer = waitFor(a.table, 'notEnoughBalance', () => true, 20000);
  const round = waitFor(b.table, 'roundInit', () => true, 20000);
  const record = await standUp;
  check(record.userId === short.id && record.userName === short.name && record.mode === 'exit',
    'the others get the ordinary stand-up record: ' + JSON.stringify(record));
  check((await forced).playerId === shortSeat.playerIndex, 'uiStandup names his seat');
  check((await offer).playerId === shortSeat.playerIndex, 'notEnoughBalance names his seat');
  const deal = await round;
  check(!(String(shortSeat.playerIndex) in deal.players), 'the deal is dealt without him');
  check(String(otherSeat.playerIndex) in deal.players, 'the other guest is dealt in');
  await new Promise((r) => setTimeout(r, 500));  // anything sent late would show up now

  const names = (s) => s.seen.map((e) => e.n + ':' + (e.p && e.p.playerId));
  const mine = (s, n) => s.seen.filter((e) => e.n === n && e.p && e.p.playerId === shortSeat.playerIndex).length;
  check(mine(a, 'standUpUser') === 0 && mine(a, 'uiStandup') === 1 && mine(a, 'notEnoughBalance') === 1,
    'he gets uiStandup once and no standUpUser: ' + names(a).join(','));
  check(mine(b, 'standUpUser') === 1 && mine(b, 'uiStandup') === 0 && mine(b, 'notEnoughBalance') === 0,
    'the other gets standUpUser once and neither of his messages: ' + names(b).join(','));
  check(!a.seen.concat(b.seen).some((e) => e.n === 'leave' || e.n === 'autoPackedExitUser'), 'no other leave record');

  // The stand-up leaves the account as it was; he may not sit in again below the boot.
  const profile = await request(server.base, 'GET', '/ws/me/profile', null, short.token);
  check(profile.data.balance === 500, 'the account keeps its 500 chips, got ' + profile.data.balance);
  const [seatIn] = await emitAck(a.table, 'seatInUser', { userId: short.id, tableId: shortSeat.tableId });
  check(seatIn.status === false, 'sitting in again below the boot is refused');
  a.table.close();
  b.table.close();
}

// Six wall seconds before the first deal leave time to lower the balance.
run(scenario, { timeScale: 0.2, turnSeconds: 30, betweenDealsSeconds: 30, botThinkSeconds: 1 });
