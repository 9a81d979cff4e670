// The page's side of a room: what room_page.cpp asks of the page, handed to
// room.js (window.spinRoom). Linked into the program's JavaScript with
// --js-library, beside library_spinword.js.

mergeInto(LibraryManager.library, {
  spin_room_send__sig: 'vi',
  spin_room_send: function(text) {
    window.spinRoom.send(UTF8ToString(text));
  },

  spin_room_event__sig: 'viii',
  spin_room_event: function(kind, seat, text) {
    window.spinRoom.event(String.fromCharCode(kind), seat, UTF8ToString(text));
  },

  $spinRoomTimer: {id: null},
  spin_room_timer__sig: 'vd',
  spin_room_timer__deps: ['$spinRoomTimer'],
  spin_room_timer: function(milliseconds) {
    if (spinRoomTimer.id !== null) clearTimeout(spinRoomTimer.id);
    spinRoomTimer.id = null;
    if (milliseconds < 0) return;
    spinRoomTimer.id = setTimeout(function() {
      spinRoomTimer.id = null;
      Module['_spin_room_tick']();
    }, milliseconds);
  },

  spin_room_wake__sig: 'v',
  spin_room_wake__deps: ['$spinWakeProgram'],
  spin_room_wake: function() {
    // Later, not from inside the call that asked: the program's stack is
    // put aside only once that call has returned.
    setTimeout(spinWakeProgram, 0);
  },

  spin_room_ready__sig: 'v',
  spin_room_ready: function() {
    window.spinRoom.ready();
  },
});
