// 200 wrong passwords for one account, then the right one: the account is locked, the sign-in is refused
// with "too_many_signin_attempts" and the seconds to wait, and the message has its three texts.
'use strict';

const { request, encrypt, messageTexts, check, probe } = require('./lib');

probe({}, async (server) => {
  const email = 'victim@example.com';
  const reg = await request(server, 'POST', '/ws/registration',
    { username: 'Victim', email, password: encrypt('right-pass-1'), avatar: 'GuestProfilePic_1' });
  check(reg.json && reg.json.status === true, 'the account is registered');

  const counts = {};
  let wait = 0;
  for (let i = 0; i < 200; i++) {
    const r = await request(server, 'POST', '/ws/auth',
      { device_unique_id: 'attacker', username: email, password: encrypt('guess-' + i) });
    const code = r.json ? r.json.message : 'HTTP ' + r.status;
    counts[code] = (counts[code] || 0) + 1;
    if (code === 'too_many_signin_attempts') wait = r.json.data.retry_after_sec;
  }
  console.log('200 wrong passwords: ' + JSON.stringify(counts));
  check((counts.invalid_login_details || 0) <= 5, 'at most five passwords are checked');
  check(counts.too_many_signin_attempts >= 195, 'the rest are refused as too many attempts');

  const right = await request(server, 'POST', '/ws/auth',
    { device_unique_id: 'owner', username: email, password: encrypt('right-pass-1') });
  check(right.json && right.json.status === false && right.json.message === 'too_many_signin_attempts',
    'the right password is refused while the account is locked');
  const seconds = right.json.data.retry_after_sec;
  check(Number.isInteger(seconds) && seconds > 0 && seconds <= 900 && wait > 0,
    'the refusal carries the seconds to wait (' + seconds + ')');
  const texts = messageTexts('too_many_signin_attempts');
  check(texts.length === 3 && texts.every((t) => t.includes('@@')),
    'the client has the message in three languages, with the seconds in it');
  check(/too_many_signin_attempts/.test(server.log()), 'the refusals are in the log');
});
