// Rooms: players on their own devices play one game on a SPINWORD server
// (spinword --serve). The page's "Play together" button opens a room and the
// page goes to its link, index.html?room=CODE; every device that opens the
// link comes into the room: the first three take the seats, later ones
// watch. In a room the page does not run the program: the server does, and
// the program's module here shows what the server sends (room_page.cpp).
// This holds the room's WebSocket, the link to share, and what the page
// says about the room; window.spinRoom is its face to the module and to the
// page's tests.
'use strict';

(function () {
  const code = new URLSearchParams(location.search).get('room');
  // The token of this device's seat in a room, kept by the browser.
  const tokenKey = (room) => `spinword-room-${room}`;
  const openingKey = (room) => `spinword-opening-${room}`;

  const room = {
    code,
    seat: null,         // 1-3, 0 watching, null before the welcome
    acting: null,       // the seat that may act now
    phase: null,        // the program's phase on the server
    connected: false,
    lost: false,        // the connection went without a word from the server
    closing: null,      // what the server said when it closed the connection
    notices: [],        // every notice, in order
    connections: 0,
  };
  window.spinRoom = room;

  // A room's code: 16 characters of the base32 alphabet, 80 random bits.
  function newCode() {
    const alphabet = 'abcdefghijklmnopqrstuvwxyz234567';
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    return Array.from(bytes, (b) => alphabet[b % 32]).join('');
  }

  function store(key, value) {
    try {
      if (value === null) localStorage.removeItem(key);
      else localStorage.setItem(key, value);
    } catch (e) {
      // A browser that keeps nothing: the seat lasts as long as the page.
    }
  }
  function stored(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }

  // ---- Outside a room: the button that opens one ----

  if (!code) {
    document.addEventListener('DOMContentLoaded', () => {
      const files = document.getElementById('files');
      if (!files) return;
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'play-together';
      button.textContent = 'Play together';
      button.title = 'Open a room on this server and send its link: up to three players, ' +
          'each on their own device';
      button.addEventListener('click', () => {
        const opened = newCode();
        store(openingKey(opened), '1');
        location.search = '?room=' + opened;
      });
      files.prepend(button);
    });
    return;
  }

  // ---- In a room ----

  const link = new URL('?room=' + encodeURIComponent(code), location.href).href;
  let bar, seatText, messageLine;

  function say(text, error) {
    if (!messageLine) return;
    messageLine.textContent = text;
    messageLine.classList.toggle('error', Boolean(error));
  }

  function showSeat() {
    if (!seatText) return;
    const who = room.seat === null ? 'Joining the room…'
        : room.seat === 0 ? 'You are watching.'
        : `You are player ${room.seat}.`;
    const acting = room.acting === null ? ''
        : room.acting === room.seat ? ' Your turn.'
        : ` Player ${room.acting}'s turn.`;
    seatText.textContent = who + acting;
  }

  document.addEventListener('DOMContentLoaded', () => {
    messageLine = document.getElementById('message');
    // The puzzle file's buttons are for a game of the page's own.
    const files = document.getElementById('files');
    if (files) files.hidden = true;
    bar = document.createElement('div');
    bar.id = 'room';
    bar.innerHTML = 'Room link: <a id="room-link"></a> ' +
        '<button type="button" id="room-copy">Copy link</button> ' +
        '<button type="button" id="room-share" hidden>Share…</button> ' +
        '<span id="room-seat"></span>';
    const anchor = bar.querySelector('#room-link');
    anchor.href = link;
    anchor.textContent = link;
    seatText = bar.querySelector('#room-seat');
    bar.querySelector('#room-copy').addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(link);
        say('The room\'s link is copied: send it to the other players.');
      } catch (e) {
        getSelection().selectAllChildren(anchor);
        say('Copy the selected link and send it to the other players.');
      }
    });
    const share = bar.querySelector('#room-share');
    if (navigator.share) {
      share.hidden = false;
      share.addEventListener('click', () => {
        navigator.share({title: 'SPINWORD', text: 'Play SPINWORD with me', url: link})
            .catch(() => {});
      });
    }
    const footer = document.querySelector('footer');
    footer.prepend(bar);
    showSeat();
  });

  // ---- The connection ----

  let socket = null;
  let retryMs = 1000;
  const kLongestRetryMs = 10000;

  function connect() {
    const address = new URL('ws?room=' + encodeURIComponent(code), location.href);
    address.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    socket = new WebSocket(address.href);
    socket.binaryType = 'arraybuffer';
    room.closing = null;
    socket.onopen = () => {
      room.connected = true;
      room.lost = false;
      room.connections += 1;
      retryMs = 1000;
      window.Module._spin_room_connected();
      const token = stored(tokenKey(code));
      const hello = token ? 'join ' + token : stored(openingKey(code)) ? 'open' : 'join';
      socket.send(hello);
    };
    socket.onmessage = (event) => {
      if (!(event.data instanceof ArrayBuffer)) return;
      const bytes = new Uint8Array(event.data);
      const Module = window.Module;
      const at = Module._malloc(Math.max(bytes.length, 1));
      Module.HEAPU8.set(bytes, at);
      const believed = Module._spin_room_message(at, bytes.length);
      Module._free(at);
      if (!believed) {
        say('The server sent what this page cannot read; it has left the room.', true);
        room.closing = 'unreadable';
        socket.close();
      }
    };
    socket.onclose = () => {
      const wasConnected = room.connected;
      room.connected = false;
      socket = null;
      if (room.closing !== null) return;  // said why: it stays closed
      room.lost = true;
      say(wasConnected || room.connections > 0
          ? 'Connection lost. Trying again…'
          : 'Connection lost: the server cannot be reached. Trying again…', true);
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, kLongestRetryMs);
    };
  }

  // What the module asks of the page.
  room.ready = () => connect();
  room.send = (text) => {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
  };
  room.event = (kind, seat, text) => {
    if (kind === 'W') {
      room.seat = seat;
      if (seat > 0) store(tokenKey(code), text);
      store(openingKey(code), null);
      showSeat();
      if (room.connections > 1) say('Back in the room.');
    } else if (kind === 'S') {
      room.acting = seat;
      room.phase = text;
      showSeat();
    } else if (kind === 'N') {
      room.notices.push(text);
      say(text);
    } else if (kind === 'X') {
      room.closing = text;
      store(openingKey(code), null);
      say(text, true);
    }
  };
})();
