// The global channel and private tables: two social users, an invitation from the owner's table to a friend
// and its answer, the variation pick with its countdown, the owner's type switch, the redeem bonus and its
// interval, buying a variation and chips, and the administrator's balance edit and sign-out reaching the
// user's live connection.
'use strict';

const { request, connect, emitAck, waitFor, check, run } = require('./lib');

async function socialUser(base, id, name) {
  const signin = await request(base, 'POST', '/graph/signin', { id, scope: 'email,user_friends' });
  const r = await request(base, 'POST', '/ws/fbregistration', { device_unique_id: 'dev-' + id, fb_username: name,
    fb_id: id, fb_email: name.toLowerCase() + '@social.example', fb_avatar: base + '/graph/' + id + '/picture',
    device_id: 'push', fb_access_token: signin.access_token });
  if (r.status !== true) throw new Error('fbregistration refused: ' + JSON.stringify(r));
  return { id: r.data.user.id, token: r.data.user.token, name: r.data.user.username, balance: r.data.user.balance };
}

async function online(base, who) {
  const g = connect(base, '/', who.token);
  await waitFor(g, 'connect');
  const [ack] = await emitAck(g, 'userConnected', { userId: who.id });
  check(ack.status === true, 'userConnected');
  return g;
}

async function scenario(server) {
  const asha = await socialUser(server.base, '100001', 'Asha');
  const ravi = await socialUser(server.base, '100002', 'Ravi');
  const offer = (await request(server.base, 'GET', '/ws/me/variations', null, asha.token)).data;
  const locked = offer.find((v) => v.eIsLocked === 'Locked');
  const open_ = offer.find((v) => v.eIsLocked !== 'Locked' && v.code !== '1');
  check(locked && open_, 'the catalogue has a locked and an open variation');
  const ga = await online(server.base, asha);
  const gr = await online(server.base, ravi);

  // Asha sets up a private table and invites Ravi from it.
  const seat = await request(server.base, 'POST', '/ws/me/getTable', { gameMode: 'PrivateYaarDost', maxBlind: '4',
    bootAmount: '500', maxBet: '64000', potLimit: '512000', isLimit: '1' }, asha.token);
  check(seat.status === true, 'private table: ' + JSON.stringify(seat));
  const tableId = seat.data.table_id;
  const ta = connect(server.base, '/table-' + tableId, asha.token);
  const popup = waitFor(ta, 'openVariationPopup', () => true, 20000);
  const ticks = [];
  ta.on('variationPopupTimer', (p) => ticks.push(p.timer));
  await waitFor(ta, 'connect');
  const init = waitFor(ta, 'tableInit');
  await emitAck(ta, 'assignSocket', { userId: asha.id, playerIndex: seat.data.playerIndex });
  check((await init).ownerId === asha.id, 'tableInit names the owner');

  const count = waitFor(gr, 'pvtTableInvitationsCount');
  const list = waitFor(gr, 'pvtTableInvitations');
  const [invited] = await emitAck(ta, 'pvtTableInvite', { fbId: '100002', userId: asha.id, sender: 'Asha', tableId });
  check(invited.status === true, 'invitation sent: ' + JSON.stringify(invited));
  check((await count).count === 1, 'the friend is told the count');
  const invitation = (await list)[0];
  check(invitation.table_id === tableId && invitation.owner_id === asha.id && invitation.user_id === ravi.id &&
    invitation.boot_amount === 500, 'the invitation record: ' + JSON.stringify(invitation));
  const [stranger] = await emitAck(ta, 'pvtTableInvite', { fbId: '100009', userId: asha.id, sender: 'Asha', tableId });
  check(stranger.status === false, 'only friends can be invited');
  const again = waitFor(gr, 'pvtTableInvitations');
  gr.emit('getPvtInvitations', { userId: ravi.id });
  check((await again).length === 1, 'getPvtInvitations lists it');
  const joined = waitFor(gr, 'pvtInviteResponseACK');
  gr.emit('pvtInviteResponse', { version: '1.0', userId: ravi.id, tableId, inviteStatus: 'accepted' });
  const ackInvite = await joined;
  check(ackInvite.status === 'true' && ackInvite.data.id === tableId && ackInvite.data.playerIndex > 0 &&
    ackInvite.data.boot_amount === 500, 'joined the private table: ' + JSON.stringify(ackInvite));

  // Only the owner switches the table's variation type.
  const tr = connect(server.base, '/table-' + tableId, ravi.token);
  await waitFor(tr, 'connect');
  await emitAck(tr, 'assignSocket', { userId: ravi.id, playerIndex: ackInvite.data.playerIndex });
  const [notOwner] = await emitAck(tr, 'changePrivateType', { isAllVariations: false });
  check(notOwner.status === false && notOwner.message === 'not_the_owner', 'a guest cannot switch the type');

  // The variation pick: Asha (seat 1) chooses; the others see the countdown too.
  const open = await popup;
  check(open.playerIndex === seat.data.playerIndex && open.playerName === asha.name, 'Asha picks: ' + JSON.stringify(open));
  await waitFor(ta, 'variationPopupTimer');
  const [wrongChooser] = await emitAck(tr, 'selectedVariation', { selectedVariationCode: '2', selectedVariationDealType: 2,
    selectedVariationCardCount: 3 });
  check(wrongChooser.status === false, 'only the chooser picks');
  const [lockedPick] = await emitAck(ta, 'selectedVariation', { selectedVariationCode: locked.code });
  check(lockedPick.status === false && lockedPick.message === 'variation_locked', 'a locked variation cannot be picked: ' + JSON.stringify(lockedPick));
  const closed = waitFor(ta, 'closeVariationPopup');
  const changed = waitFor(ta, 'changedVariation');
  const round = waitFor(ta, 'roundInit');
  const [picked] = await emitAck(ta, 'selectedVariation', { selectedVariationCode: open_.code,
    selectedVariationDealType: open_.deal_type, selectedVariationCardCount: open_.deal_card_count });
  check(picked.status === true, 'the pick is taken');
  await closed;
  check((await changed).variationId === Number(open_.code), 'changedVariation names the pick');
  check((await round).variationCode === open_.code, 'the deal is played under it');
  const [midDeal] = await emitAck(ga, 'purchaseVariations', { iUserId: asha.id, iVariationId: Number(locked.code) });
  check(midDeal.status === false && midDeal.message === 'deal_in_progress',
    'no chips leave a seat with a deal in progress: ' + JSON.stringify(midDeal));
  check(ticks.length >= 1 && ticks.every((t, i) => i === 0 || t < ticks[i - 1]) && ticks[0] <= 100,
    'the countdown runs down: ' + ticks);
  const [owner] = await emitAck(ta, 'changePrivateType', { isAllVariations: false });
  check(owner.status === true, 'the owner switches the type');
  // Both leave, so no boot moves their balances during the checks below.
  await emitAck(tr, 'leave');
  await emitAck(ta, 'leave');
  tr.close();

  // Redeem bonus: paid once, then refused until its interval has passed, with the balance either way.
  const bonus = waitFor(gr, 'redeemBonus');
  gr.emit('redeemBonus', { userId: ravi.id });
  const paid = await bonus;
  check(paid.status === true && paid.amount > 0, 'redeem bonus paid: ' + JSON.stringify(paid));
  const tooSoon = waitFor(gr, 'redeemBonus');
  const [refused] = await emitAck(gr, 'redeemBonus', { userId: ravi.id });
  check(refused.status === false, 'a second redeem bonus is refused');
  const soon = await tooSoon;
  check(soon.status === false && soon.balance === paid.balance, 'the refusal carries the balance');
  check(soon.message === 'redeem_bonus_not_ready' && soon.redeem_bonus_sec >= 0 && soon.redeem_bonus_sec < 60,
    'and the seconds since the last payment: ' + JSON.stringify(soon));
  const profile = (await request(server.base, 'GET', '/ws/me/profile', null, ravi.token)).data;
  check(profile.balance === paid.balance, 'the refusal paid nothing: ' + profile.balance);

  // Buying the locked variation and a chip pack on the global channel.
  const before = (await request(server.base, 'GET', '/ws/me/profile', null, asha.token)).data.balance;
  const bought = waitFor(ga, 'purchaseVariations');
  ga.emit('purchaseVariations', { iUserId: asha.id, iVariationId: Number(locked.code) });
  const unlock = await bought;
  check(unlock.vUnlockedVariations === locked.code, 'variation unlocked: ' + JSON.stringify(unlock));
  check(unlock.balance === before - Number(locked.iChipsToUnlock), 'its price is taken: ' + before + ' -> ' + unlock.balance);
  const after = (await request(server.base, 'GET', '/ws/me/variations', null, asha.token)).data;
  check(after.find((v) => v.code === locked.code).eIsLocked === 'Unlocked', 'the web service shows it unlocked');
  const sold = await request(server.base, 'POST', '/store/v1/purchase',
    { app: 'mirvo-sim-store', product: 'chips_100k', account: String(asha.id), country: 'IN' });
  check(sold.status === 'paid' && typeof sold.receipt === 'string', 'the store signs a paid purchase');
  const [chips] = await emitAck(ga, 'purchaseChips', { userId: asha.id, chips: 100000, receipt: sold.receipt });
  check(chips.status === true && chips.balance === unlock.balance + 100000, 'a store pack is credited');
  const [replayed] = await emitAck(ga, 'purchaseChips', { userId: asha.id, chips: 100000, receipt: sold.receipt });
  check(replayed.status === false && replayed.message === 'receipt_used', 'a replayed receipt is refused');
  const [asRavi] = await emitAck(gr, 'purchaseChips', { userId: ravi.id, chips: 100000, receipt: sold.receipt });
  check(asRavi.status === false && asRavi.message === 'receipt_other_account', "Asha's receipt does not pay Ravi");
  const [forOther] = await emitAck(ga, 'purchaseVariations', { iUserId: ravi.id, iVariationId: Number(locked.code) });
  check(forOther.status === false, 'buying for another user is refused');

  // The administrator's commands reach Ravi's live connection.
  const edit = waitFor(gr, 'editChipsByAdmin');
  check(await server.admin('set-balance', ravi.id, 777) === 0, 'admin set-balance');
  check((await edit).balance === '777', 'editChipsByAdmin carries the balance as text');
  const logout = waitFor(gr, 'autoLogout');
  check(await server.admin('disable', ravi.id) === 0, 'admin disable');
  check((await logout).reason === 'user_disabled', 'autoLogout with the reason');

  ta.close(); ga.close(); gr.close();
}

run(scenario, { timeScale: 0.1, turnSeconds: 15, betweenDealsSeconds: 3, botThinkSeconds: 1, variationPickSeconds: 100 });
