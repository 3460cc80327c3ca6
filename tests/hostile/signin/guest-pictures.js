// A returning guest signs in 50 times with a picture and no token: the account keeps one picture file.
// With its own token a new picture replaces the old file; the count stays one.
'use strict';

const fs = require('fs');
const path = require('path');
const { request, check, probe } = require('./lib');

function files(server) {
  const dir = path.join(server.dir, 'avatars');
  return fs.existsSync(dir) ? fs.readdirSync(dir).length : 0;
}

probe({}, async (server) => {
  const png = await request(server, 'GET', '/graph/100001/picture?type=large');
  check(png.status === 200 && png.body.slice(1, 4).toString() === 'PNG', 'a PNG to upload');
  const picture = png.body.toString('base64');
  const form = { device_unique_id: 'returning-guest', username: 'Guest', avatar: picture };

  const first = await request(server, 'POST', '/ws/guestuser', form);
  check(first.json && first.json.status === true, 'the new guest signs in with a picture');
  const token = first.json.data.user.token;
  const stored = first.json.data.user.avatar;
  for (let i = 0; i < 50; i++) {
    const r = await request(server, 'POST', '/ws/guestuser', form);
    if (!r.json || r.json.status !== true) throw new Error('sign-in ' + i + ' refused: ' + r.body);
  }
  check(files(server) === 1, '50 returning sign-ins with a picture leave one file (' + files(server) + ')');
  const profile = await request(server, 'GET', '/ws/me/profile', null, token);
  check(profile.json.data.avatar === stored, 'the picture without a token changed nothing');

  const own = await request(server, 'POST', '/ws/guestuser', form, token);
  check(own.json.status === true && own.json.data.user.avatar !== stored, 'with its token the picture is replaced');
  check(files(server) === 1, 'the old file went with it');
  const served = await request(server, 'GET', own.json.data.user.avatar);
  check(served.status === 200 && served.body.equals(png.body), 'the new picture is served');
});
