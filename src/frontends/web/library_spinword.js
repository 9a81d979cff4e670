// The page's side of the browser frontend: the functions web_page.h declares.
// Linked into the program's JavaScript with --js-library.

mergeInto(LibraryManager.library, {
  // The wake-up of the program's sleep, while it sleeps, and how many times
  // the program has woken (the page's tests read it as Module.spinWakes).
  $spinSleeper: {wake: null},

  spin_web_sleep__sig: 'vd',
  // The page's way in wakes the sleep: it comes with it.
  spin_web_sleep__deps: ['$spinSleeper', '$spinEntry'],
  spin_web_sleep: function(milliseconds) {
    Asyncify.handleSleep(function(wakeUp) {
      var timer = milliseconds >= 0 ? setTimeout(wake, milliseconds) : null;
      function wake() {
        if (timer !== null) clearTimeout(timer);
        spinSleeper.wake = null;
        Module['spinWakes'] = (Module['spinWakes'] || 0) + 1;
        wakeUp();
      }
      spinSleeper.wake = wake;
    });
  },
  // The program has something to take (a key, a request). Called from the
  // page's own handlers, with no program code running.
  $spinWakeProgram__deps: ['$spinSleeper'],
  $spinWakeProgram: function() {
    if (spinSleeper.wake) spinSleeper.wake();
  },

  // The page's way in, from its handlers while the program sleeps: a
  // key-down (true when it is the program's), and the two buttons. Not
  // ccall: it takes a call made while the program sleeps for one that put
  // it to sleep, and answers with a promise.
  $spinEntry__deps: ['$spinWakeProgram'],
  $spinEntry__postset: 'Module["spinKey"] = spinEntry.key; ' +
      'Module["spinImport"] = spinEntry.importFile; Module["spinExport"] = spinEntry.exportFile; ' +
      'Module["spinSaveRecording"] = spinEntry.saveRecording;',
  $spinEntry: {
    key: function(code, key, location, modifiers) {
      var stack = stackSave();
      var taken;
      try {
        taken = Module['_spin_web_key'](
            allocateUTF8OnStack(code), allocateUTF8OnStack(key), location, modifiers);
      } finally {
        stackRestore(stack);
      }
      // Only now: the program runs on from here, on the stack as it was.
      if (taken) spinWakeProgram();
      return taken !== 0;
    },
    importFile: function(name) {
      var stack = stackSave();
      try {
        Module['_spin_web_import'](allocateUTF8OnStack(name));
      } finally {
        stackRestore(stack);
      }
      spinWakeProgram();
    },
    exportFile: function() {
      Module['_spin_web_export']();
    },
    saveRecording: function() {
      Module['_spin_web_recording']();
    },
  },

  // ---- The data folder in the browser's storage ----
  //
  // IDBFS keeps each file of the folder as an entry of one IndexedDB store,
  // and a sync puts the folder's changes there in one transaction: all of
  // them or none. The page makes three changes to it.
  // - A sync that fails ends with its error, whether its transaction fails
  //   by an error or by an abort: a used-up quota aborts it at its commit,
  //   with no error before, and IDBFS then waits for ever.
  // - Only one page at a time stores into the folder. Each page keeps its
  //   own copy of the files and stores what changed in it, so a second page
  //   would undo the first one's changes. The page that holds the folder's
  //   lease (an entry of the same store, under a key that no file's path
  //   can be) stores; every sync checks the lease in its own transaction,
  //   so a page that lost it (frozen in the background while another took
  //   over) stores nothing. This works where navigator.locks does not exist
  //   (a page served over plain http from anywhere but this machine).
  // - A page that finds the lease held asks the holder, on a
  //   BroadcastChannel, whether it is still there: it waits while the
  //   holder answers and takes the lease over when it does not (closed
  //   without letting go, crashed, or frozen).
  $spinStore__deps: ['$FS', '$IDBFS'],
  // The folder web_main.cpp mounts (kDataDir), taken as the script runs;
  // not by a room's page, which stores nothing (?room=CODE).
  $spinStore__postset:
      'if (new URLSearchParams(location.search).get("room") === null) spinStore.begin("/spinword");',
  $spinStore: {
    kLeaseKey: 'lease',  // file entries are keyed by their paths: '/...'
    kAnswerMs: 1000,     // how long a holder has to answer
    kRetryMs: 3000,      // how often a waiting page asks again
    kLost: {},           // the error of a sync by a page that lost the lease
    me: '',              // this page's name in the lease, drawn at random
    releasedKey: '',     // in local storage: the name last let go of
    db: null,
    channel: null,
    held: false,
    lost: false,
    // The holder this page meant to take the lease from, when its own name
    // could not be written (the quota used up): its syncs write it then.
    unwritten: undefined,
    asked: null,         // {holder, answered()} while waiting for an answer
    retry: null,         // while waiting for the holder to go: asks again

    // Opens the folder's database and takes the lease, waiting while a page
    // that is there holds it; then done(null), or done(error) when
    // IndexedDB cannot be used. Begun as the program's script runs (see
    // the postset), while its WebAssembly compiles; the program's mount
    // waits for it then.
    opening: null,       // {path, settled, error, done} once begun
    begin: function(path) {
      if (this.opening) return;
      var store = this;
      var opening = store.opening = {path: path, settled: false, error: null, done: null};
      function done(error) {
        opening.settled = true;
        opening.error = error;
        if (opening.done) opening.done(error);
      }
      // Without IndexedDB, IDBFS's own check aborts the program.
      if (typeof indexedDB == 'undefined') return done(new Error('no IndexedDB'));
      var random = new Uint32Array(2);
      crypto.getRandomValues(random);
      store.me = random[0].toString(36) + '-' + random[1].toString(36);
      store.releasedKey = 'spinword released ' + path;
      IDBFS.reconcile = function(src, dst, callback) { store.reconcile(src, dst, callback); };
      store.openDB(path, function(error, db) {
        if (error) return done(error);
        store.db = db;
        if (typeof BroadcastChannel != 'undefined') {
          store.channel = new BroadcastChannel('spinword ' + path);
          store.channel.onmessage = function(e) { store.heard(e.data); };
        }
        addEventListener('pagehide', function() { store.release(); });
        document.addEventListener('visibilitychange', function() {
          if (document.visibilityState === 'visible') store.check();
        });
        store.take(null, done);
      });
    },
    // IDBFS's database, as the page opened it as it came (index.html) when
    // that is IDBFS's own.
    openDB: function(path, callback) {
      var early = window['spinwordEarly'] && window['spinwordEarly']['store'];
      if (!early || early['name'] !== path) return IDBFS.getDB(path, callback);
      early['db'].then(function(db) {
        if (db && db.version === IDBFS.DB_VERSION &&
            db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)) {
          IDBFS.dbs[path] = db;
        } else if (db) {
          db.close();  // IDBFS brings it up to date
        }
        IDBFS.getDB(path, callback);
      });
    },
    open: function(path, done) {
      this.begin(path);
      var opening = this.opening;
      if (opening.path !== path) throw new Error('the store was begun for ' + opening.path);
      if (opening.settled) done(opening.error);
      else opening.done = done;
    },

    // Takes the lease when no page holds it, or when `gone` (a holder that
    // did not answer) still does; otherwise asks the holder.
    take: function(gone, done) {
      var store = this;
      var holder = null, seen = null;
      var tx;
      try {
        // Not kept through a crash: a holder gone that way does not answer.
        tx = store.db.transaction([IDBFS.DB_STORE_NAME], 'readwrite', {durability: 'relaxed'});
      } catch (e) {
        return done(e);
      }
      var files = tx.objectStore(IDBFS.DB_STORE_NAME);
      var released = store.released();
      files.get(store.kLeaseKey).onsuccess = function(e) {
        var lease = e.target.result;
        seen = lease ? lease.owner : null;
        if (lease && lease.owner !== gone && lease.owner !== released) {
          holder = lease.owner;
          return;
        }
        files.put({owner: store.me}, store.kLeaseKey);
      };
      tx.oncomplete = function() {
        if (holder !== null) store.ask(holder, done);
        else store.taken(done);
      };
      tx.onabort = function() {
        // The lease could not be written: the page plays, and each of its
        // syncs tries to write it again with the files.
        store.unwritten = seen;
        store.taken(done);
      };
    },

    taken: function(done) {
      this.held = true;
      var page = Module['spinPage'];
      if (page) page.waiting(false);
      done(null);
    },

    // Whether the page that holds the lease is still there: it answers at
    // once, unless it has gone.
    ask: function(holder, done) {
      var store = this;
      if (!store.channel) return store.take(holder, done);
      var silence = setTimeout(function() {
        store.asked = null;
        store.take(holder, done);
      }, store.kAnswerMs);
      store.asked = {holder: holder, answered: function() {
        clearTimeout(silence);
        store.asked = null;
        var page = Module['spinPage'];
        if (page) page.waiting(true);
        var later = setTimeout(function() { store.retry(); }, store.kRetryMs);
        store.retry = function() {
          clearTimeout(later);
          store.retry = null;
          store.take(null, done);
        };
      }};
      store.channel.postMessage({ask: holder});
    },

    // What another page of this site said on the channel.
    heard: function(message) {
      if (!message || typeof message != 'object') return;
      if (message.ask !== undefined) {
        if (message.ask === this.me && this.held && !this.lost)
          this.channel.postMessage({here: this.me});
      } else if (message.here !== undefined) {
        if (this.asked && this.asked.holder === message.here) this.asked.answered();
      } else if (message.released !== undefined) {
        if (this.retry) this.retry();
      }
    },

    // Whether a sync that finds `lease` may store: the lease is this page's,
    // or nobody's, or this page could not write its name over it.
    mayStore: function(lease) {
      return !lease || lease.owner === this.me ||
          (this.unwritten !== undefined && lease.owner === this.unwritten);
    },

    // The page is closed or reloaded: the lease is let go, and a page that
    // waits for it is told. A transaction begun by a closing page is not
    // carried out: the name it let go of is left in the page's local
    // storage, which keeps what a closing page writes. (Without it, the
    // next page asks, and takes the lease over when nobody answers.)
    release: function() {
      if (!this.held || this.lost) return;
      this.held = false;
      try {
        localStorage.setItem(this.releasedKey, this.me);
      } catch (e) {
        // no local storage for this page
      }
      if (this.channel) this.channel.postMessage({released: this.me});
    },
    released: function() {
      try {
        return localStorage.getItem(this.releasedKey);
      } catch (e) {
        return null;
      }
    },

    // Back in view: whether another page took the lease meanwhile.
    check: function() {
      if (!this.held || this.lost) return;
      var store = this;
      var request;
      try {
        request = store.db.transaction([IDBFS.DB_STORE_NAME], 'readonly')
            .objectStore(IDBFS.DB_STORE_NAME).get(store.kLeaseKey);
      } catch (e) {
        return;  // the database closed: the next sync says so
      }
      request.onsuccess = function() {
        if (!store.mayStore(request.result)) store.lose();
      };
    },

    lose: function() {
      if (this.lost) return;
      this.lost = true;
      var page = Module['spinPage'];
      if (page) page.lost();
    },

    // IDBFS's reconcile, with the changes above: the changed entries of
    // `src` copied to `dst` (the folder to IndexedDB, or back at the start)
    // in one transaction, and callback(error) when it fails in any way.
    reconcile: function(src, dst, callback) {
      var store = this;
      var create = [], remove = [];
      Object.keys(src.entries).forEach(function(path) {
        var from = src.entries[path], to = dst.entries[path];
        if (!to || from['timestamp'].getTime() != to['timestamp'].getTime()) create.push(path);
      });
      Object.keys(dst.entries).forEach(function(path) {
        if (!src.entries[path]) remove.push(path);
      });
      if (create.length === 0 && remove.length === 0) return callback(null);

      var toRemote = dst.type === 'remote';
      var tx;
      try {
        tx = (toRemote ? dst.db : src.db).transaction([IDBFS.DB_STORE_NAME],
                                                     toRemote ? 'readwrite' : 'readonly');
      } catch (e) {
        return callback(e);
      }
      var files = tx.objectStore(IDBFS.DB_STORE_NAME);
      var failure = null;
      function fail(error) {
        if (failure !== null) return;
        failure = error;
        try {
          tx.abort();
        } catch (e) {
          // finished already
        }
      }
      function done(error) {
        if (error) fail(error);
      }
      // A request that fails aborts the transaction, which says why.
      tx.oncomplete = function() { callback(null); };
      tx.onabort = function() { callback(failure || tx.error || new Error('aborted')); };

      function copy() {
        create.sort().forEach(function(path) {
          if (toRemote) {
            IDBFS.loadLocalEntry(path, function(error, entry) {
              if (error) return fail(error);
              try {
                files.put(entry, path);
              } catch (e) {
                fail(e);
              }
            });
          } else {
            var request = files.get(path);
            request.onsuccess = function() { IDBFS.storeLocalEntry(path, request.result, done); };
          }
        });
        // Files before the folders that hold them.
        remove.sort().reverse().forEach(function(path) {
          if (toRemote) files.delete(path);
          else IDBFS.removeLocalEntry(path, done);
        });
      }
      if (!toRemote) return copy();
      var held = files.get(store.kLeaseKey);
      held.onsuccess = function() {
        var lease = held.result;
        if (!store.mayStore(lease)) {
          store.lose();
          fail(store.kLost);
          return;
        }
        if (!lease || lease.owner !== store.me) {
          files.put({owner: store.me}, store.kLeaseKey);
          tx.addEventListener('complete', function() { store.unwritten = undefined; });
        }
        copy();
      };
    },

    // The error of a failed sync as the program's errno: a used-up quota
    // is a full disk.
    errno: function(error) {
      if (error === this.kLost) return {{{ cDefine('EBUSY') }}};
      if (error && error.name === 'QuotaExceededError') return {{{ cDefine('ENOSPC') }}};
      return {{{ cDefine('EIO') }}};
    },
  },

  spin_web_mount__sig: 'ii',
  spin_web_mount__deps: ['$FS', '$IDBFS', '$spinStore'],
  spin_web_mount: function(pathPointer) {
    // (The code of a sleeping import runs again when the program wakes, up
    // to handleSleep, which then returns the result: all work goes inside.)
    return Asyncify.handleSleep(function(wakeUp) {
      var path = UTF8ToString(pathPointer);
      FS.mkdir(path);
      FS.mount(IDBFS, {}, path);
      // No IndexedDB here (a private window of some browsers): the folder
      // stays, in memory only, so that every write still works.
      function inMemory() {
        FS.unmount(path);
        wakeUp(-1);
      }
      spinStore.open(path, function(error) {
        if (error) return inMemory();
        FS.syncfs(true, function(error) {
          if (error) return inMemory();
          wakeUp(0);
        });
      });
    });
  },

  // fsync: on the IndexedDB folder it waits until IndexedDB holds the file.
  // IndexedDB takes a file only when its time stamp differs from the one
  // kept, and two writes within a millisecond have the same one: each sync
  // moves it past the last kept.
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$FS', '$SYSCALLS', '$spinStore'],
  fd_sync: function(fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    var node = stream.node;
    var mount = node.mount;
    if (!mount.type.syncfs) return 0;  // in memory only: nothing to wait for
    return Asyncify.handleSleep(function(wakeUp) {
      var kept = node.spinKeptTimestamp || 0;
      if (node.timestamp <= kept) node.timestamp = kept + 1;
      mount.type.syncfs(mount, false, function(error) {
        if (error) {
          wakeUp(spinStore.errno(error));
          return;
        }
        node.spinKeptTimestamp = node.timestamp;
        wakeUp(0);
      });
    });
  },

  spin_web_param__sig: 'iiii',
  spin_web_param: function(namePointer, buffer, size) {
    var value = new URLSearchParams(location.search).get(UTF8ToString(namePointer));
    if (value === null) return -1;
    stringToUTF8(value, buffer, size);
    return lengthBytesUTF8(value);
  },


  // The program's picture goes into its canvas, which the page shows
  // scaled once a frame.
  $spinCanvas: {context: null},
  spin_web_draw__sig: 'viiiiiii',
  spin_web_draw__deps: ['$spinCanvas'],
  spin_web_draw: function(rgba, width, height, x, y, w, h) {
    var canvas = Module['canvas'];
    if (!spinCanvas.context) spinCanvas.context = canvas.getContext('2d');
    var resized = canvas.width !== width || canvas.height !== height;
    if (resized) {
      canvas.width = width;
      canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    spinCanvas.context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
    var page = Module['spinPage'];
    if (page) {
      if (resized) page.drew(0, 0, width, height);
      else page.drew(x, y, w, h);
    }
  },

  // The text cursor, blinked here and not by the program: each change is a
  // cell put into the canvas and the page's redraw of it, with no wake of
  // the program. The phase is the program clock's, as the window's blink.
  $spinCursor__deps: ['$spinCanvas'],
  $spinCursor: {
    on: null,      // the cell's looks as ImageData, or null: no cursor
    off: null,
    x: 0,
    y: 0,
    start: 0,      // performance.now() at the program clock's start
    period: 0,     // milliseconds on, and as many off
    timer: null,
    set: function(on, off, x, y, start, period) {
      if (this.timer !== null) clearTimeout(this.timer);
      this.timer = null;
      this.on = on;
      this.off = off;
      this.x = x;
      this.y = y;
      this.start = start;
      this.period = period;
      if (on) this.show();
    },
    // The look of this moment, and a timer for the next change.
    show: function() {
      var elapsed = performance.now() - this.start;
      var step = Math.floor(elapsed / this.period);
      var look = step % 2 === 0 ? this.on : this.off;
      spinCanvas.context.putImageData(look, this.x, this.y);
      var page = Module['spinPage'];
      if (page) page.blinked(this.x, this.y, look.width, look.height);
      var cursor = this;
      this.timer = setTimeout(function() { cursor.show(); },
                              Math.ceil((step + 1) * this.period - elapsed));
    },
  },

  spin_web_cursor__sig: 'viiiiiidd',
  spin_web_cursor__deps: ['$spinCursor'],
  spin_web_cursor: function(on, off, x, y, w, h, start, period) {
    if (w <= 0) {
      spinCursor.set(null, null, 0, 0, 0, 0);
      return;
    }
    function look(rgba) {
      return new ImageData(new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + w * h * 4).buffer), w, h);
    }
    spinCursor.set(look(on), look(off), x, y, start, period);
  },

  // The speaker: buffers of the program's samples played by Web Audio, on
  // the program's time line plus a small latency. The AudioContext comes with
  // the first key (browsers allow none before), is suspended while nothing
  // sounds and resumed for the next sound; each start ties its clock to the
  // program's again.
  $spinAudio__postset: 'Module["spinStartAudio"] = function() { spinAudio.start(); };',
  $spinAudio: {
    latency: 0,     // seconds from a sample's program time to its playing
    sampleRate: 44100,
    clockStart: 0,  // performance.now() at the program clock's start
    context: null,
    running: false,   // started and tied to the program clock, not suspended
    starting: false,  // a resume is under way
    offset: 0,        // AudioContext time minus program time
    sources: [],      // {node, end}: what plays or is to play
    waiting: [],      // what was sent while the context started
    start: function() {
      if (this.context) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      // Made at a key, it would run, its thread and the browser's audio
      // service busy, until a sound came and went: it waits for the first.
      this.context = new Context();
      this.context.suspend();
    },
    whenRunning: function(f) {
      if (this.running) {
        f();
        return;
      }
      this.waiting.push(f);
      if (this.starting) return;
      var audio = this;
      this.starting = true;
      this.context.resume().then(function() {
        var programNow = (performance.now() - audio.clockStart) / 1000;
        audio.offset = audio.context.currentTime - programNow;
        audio.running = true;
        audio.starting = false;
        var waiting = audio.waiting;
        audio.waiting = [];
        waiting.forEach(function(g) { g(); });
      }, function() {
        audio.starting = false;
        audio.waiting = [];
      });
    },
    suspend: function() {
      this.running = false;
      this.sources = [];
      this.waiting = [];
      this.context.suspend();
    },
    timeOf: function(sample) {
      return sample / this.sampleRate + this.offset + this.latency;
    },
    cut: function(when) {
      var now = this.context.currentTime;
      this.sources = this.sources.filter(function(s) { return s.end > now; });
      this.sources.forEach(function(s) {
        if (s.end <= when) return;
        s.node.stop(Math.max(when, now));
        s.end = when;
      });
    },
    play: function(samples, first, cut) {
      var context = this.context;
      var when = this.timeOf(first);
      if (cut) this.cut(when);
      var buffer = context.createBuffer(1, samples.length, this.sampleRate);
      buffer.getChannelData(0).set(samples);
      var node = context.createBufferSource();
      node.buffer = buffer;
      node.connect(context.destination);
      // Late (the context took its time to start): the part already due is skipped.
      var late = Math.max(0, context.currentTime - when);
      if (late >= buffer.duration) return;
      node.start(when + late, late);
      this.sources.push({node: node, end: when + buffer.duration});
    },
  },

  spin_web_audio_clock__sig: 'vdd',
  spin_web_audio_clock__deps: ['$spinAudio'],
  spin_web_audio_clock: function(startMilliseconds, latencySeconds) {
    spinAudio.clockStart = startMilliseconds;
    spinAudio.latency = latencySeconds;
  },

  spin_web_audio_ready__sig: 'i',
  spin_web_audio_ready__deps: ['$spinAudio'],
  spin_web_audio_ready: function() {
    return spinAudio.context ? 1 : 0;
  },

  spin_web_audio_play__sig: 'viidi',
  spin_web_audio_play__deps: ['$spinAudio'],
  spin_web_audio_play: function(samples, count, first, cut) {
    var data = new Float32Array(count);
    var from = samples >> 1;
    for (var i = 0; i < count; ++i) data[i] = HEAP16[from + i] / 32768;
    spinAudio.whenRunning(function() { spinAudio.play(data, first, cut); });
  },

  spin_web_audio_cut__sig: 'vd',
  spin_web_audio_cut__deps: ['$spinAudio'],
  spin_web_audio_cut: function(first) {
    spinAudio.whenRunning(function() { spinAudio.cut(spinAudio.timeOf(first)); });
  },

  spin_web_audio_suspend__sig: 'v',
  spin_web_audio_suspend__deps: ['$spinAudio'],
  spin_web_audio_suspend: function() {
    if (spinAudio.context) spinAudio.suspend();
  },

  spin_web_status__sig: 'viii',
  spin_web_status: function(phase, awaitingKey, ended) {
    var page = Module['spinPage'];
    if (page) page.status(UTF8ToString(phase), awaitingKey !== 0, ended !== 0);
  },

  spin_web_screen_text__sig: 'vi',
  spin_web_screen_text: function(text) {
    var page = Module['spinPage'];
    if (page) page.screenText(UTF8ToString(text));
  },

  spin_web_message__sig: 'vii',
  spin_web_message: function(text, error) {
    var page = Module['spinPage'];
    if (page) page.message(UTF8ToString(text), error !== 0);
  },

  spin_web_exported__sig: 'viiii',
  spin_web_exported: function(status, text, size, messages) {
    var page = Module['spinPage'];
    if (page) page.exported(status, HEAPU8.slice(text, text + size), UTF8ToString(messages));
  },

  spin_web_recorded__sig: 'vii',
  spin_web_recorded: function(text, size) {
    var page = Module['spinPage'];
    if (page) page.recorded(HEAPU8.slice(text, text + size));
  },

  spin_web_imported__sig: 'vii',
  spin_web_imported: function(status, messages) {
    var page = Module['spinPage'];
    if (page) page.imported(status, UTF8ToString(messages));
  },
});
