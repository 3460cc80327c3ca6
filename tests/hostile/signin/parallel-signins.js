// 16 wrong sign-ins in parallel with the default password hashing, then a plain /ws/ read: the read is
// answered before most of the sign-ins, as the hashes run off the event loop. Order, not time, is checked.
'use strict';

const { request, encrypt, check, probe } = require('./lib');

probe({}, async (server) => {
  const guest = await request(server, 'POST', '/ws/guestuser', { device_unique_id: 'reader', username: 'Reader' });
  check(guest.json && guest.json.status === true, 'a guest signs in');
  const token = guest.json.data.user.token;

  const order = [];
  const signIns = [];
  const written = [];
  for (let i = 0; i < 16; i++) {
    let sent;
    written.push(new Promise((resolve) => { sent = resolve; }));
    signIns.push(request(server, 'POST', '/ws/auth',
      { username: 'nobody' + i + '@example.com', password: encrypt('wrong-' + i) }, null, sent)
      .then((r) => { order.push('signin'); return r; }));
  }
  await Promise.all(written);  // every sign-in is on its way before the read is sent
  const read = request(server, 'GET', '/ws/me/generalsettings', null, token)
    .then((r) => { order.push('read'); return r; });
  const [readReply, ...replies] = await Promise.all([read, ...signIns]);

  check(readReply.json && readReply.json.status === true, 'the read is answered');
  check(replies.every((r) => r.json && r.json.message === 'invalid_login_details'),
    'every wrong sign-in is refused');
  const before = order.indexOf('read');
  console.log('answers in order: ' + order.join(' '));
  check(before < 8, 'the read came back before most sign-ins (after ' + before + ' of 16)');
});
