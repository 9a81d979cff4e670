// The page around the program: the program's picture shown at the window's
// size, its keys from the keyboard, the on-screen buttons and a touch
// screen's keyboard, the buttons that export and import the puzzles, the
// message line, and a live region that tells a screen reader what changed.
// The program itself is spinword.js.
'use strict';

(function () {
  const view = document.getElementById('view');
  const screen = document.getElementById('screen');  // the program's picture
  const stage = document.getElementById('stage');
  const touchKeys = document.getElementById('touch-keys');
  const focusHint = document.getElementById('focus-hint');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const playAgain = document.getElementById('play-again');
  const commands = document.getElementById('commands');
  const message = document.getElementById('message');
  const spoken = document.getElementById('spoken');
  const exportButton = document.getElementById('export');
  const importButton = document.getElementById('import');
  const saveRecordingButton = document.getElementById('save-recording');
  const importFile = document.getElementById('import-file');

  // Where the program is and what the buttons did last; the page's tests
  // read it too.
  const state = {
    phase: '',
    started: false,      // the program runs: it has told the page its first phase
    awaitingKey: false,  // asleep until a key, with no key waiting
    keyWaits: 0,         // how many such sleeps have begun
    ended: false,
    waiting: false,      // for another page that has the stored files
    lost: false,         // another page took them over from this one
    firstWaitMs: null,   // when it first waited for a key, from the page's start
    lastExport: null,    // {status, text (bytes), messages}
    lastRecording: null, // the bytes last saved by "Save recording"
    lastImport: null,    // {status, messages}
    screenText: '',      // the screen read back as text, at its last change
    spokenCount: 0,      // how many times the live region was filled
  };
  window.spinword = state;

  // A touch screen (a finger, no mouse) is told to tap, not to click, and
  // is given no key legend.
  const touch = matchMedia('(pointer: coarse)').matches;
  if (touch) {
    focusHint.textContent = 'Tap to play';
    view.setAttribute('aria-label', 'The SPINWORD screen: tap it for the keyboard, or play ' +
                      'with the buttons');
  }

  // ---- The message line ----

  const kLost = 'SPINWORD was opened in another tab or window, which keeps the puzzles and the ' +
      'top ten now: this page stores nothing more.';

  // A message about an import goes at the next key: it was about that
  // moment's request.
  let messageClearsAtKey = false;
  function show(text, error) {
    message.textContent = text;
    message.classList.toggle('error', Boolean(error));
    messageClearsAtKey = false;
  }

  // ---- The view: the picture scaled as the window frontend scales it ----

  // The largest 4:3 picture the area holds, or a whole multiple of 640 x 480
  // that comes within a sixteenth of it (every pixel then an exact copy): the
  // window's rule, asked of the program once it has loaded.
  let programLoaded = false;
  function fitScreen(areaWidth, areaHeight) {
    const w = Module._spin_web_fit_width(areaWidth, areaHeight);
    const h = Module._spin_web_fit_height(areaWidth, areaHeight);
    return {w: Math.max(w, 1), h: Math.max(h, 1)};
  }

  // The picture is enlarged by whole multiples (each axis apart: the 400
  // rows of the text mode stay even), pixels copied, to the least size at
  // or above the view's, then reduced smoothly to it. Drawn on the canvases
  // (the graphics processor's work), not pixel by pixel in the page.
  const whole = document.createElement('canvas');
  const wholeContext = whole.getContext('2d');
  const viewContext = view.getContext('2d', {desynchronized: true, alpha: false});
  let drawPending = false;
  let dirty = null;  // the picture's changed rectangle {x0, y0, x1, y1} since the last drawing
  let programDrew = false;   // into its picture
  let pictureShown = false;  // the program's picture, in the view
  // Draws the picture's rectangle into the view: only what a change touches
  // (a cursor's blink is a cell), with two pixels around it so that the
  // smoothing at its edges takes the true neighbours, then clipped to it.
  function drawArea(area) {
    const sx = Math.max(1, Math.ceil(view.width / screen.width));
    const sy = Math.max(1, Math.ceil(view.height / screen.height));
    const kx = view.width / screen.width, ky = view.height / screen.height;
    const x0 = Math.max(0, area.x0 - 2), y0 = Math.max(0, area.y0 - 2);
    const x1 = Math.min(screen.width, area.x1 + 2), y1 = Math.min(screen.height, area.y1 + 2);
    viewContext.save();
    viewContext.beginPath();
    viewContext.rect(Math.floor(area.x0 * kx) - 1, Math.floor(area.y0 * ky) - 1,
                     Math.ceil(area.x1 * kx) - Math.floor(area.x0 * kx) + 2,
                     Math.ceil(area.y1 * ky) - Math.floor(area.y0 * ky) + 2);
    viewContext.clip();
    if (screen.width * sx === view.width && screen.height * sy === view.height) {
      viewContext.imageSmoothingEnabled = false;
      viewContext.drawImage(screen, x0, y0, x1 - x0, y1 - y0,
                            x0 * sx, y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
    } else {
      if (whole.width !== screen.width * sx || whole.height !== screen.height * sy) {
        whole.width = screen.width * sx;
        whole.height = screen.height * sy;
      }
      wholeContext.imageSmoothingEnabled = false;
      wholeContext.drawImage(screen, x0, y0, x1 - x0, y1 - y0,
                             x0 * sx, y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
      viewContext.imageSmoothingEnabled = true;
      viewContext.imageSmoothingQuality = 'high';
      viewContext.drawImage(whole, x0 * sx, y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy,
                            x0 * kx, y0 * ky, (x1 - x0) * kx, (y1 - y0) * ky);
    }
    viewContext.restore();
    if (programDrew && !pictureShown) {
      // How soon the game shows (bench/web_first_picture.mjs reads it).
      performance.mark('spinword-first-picture');
      keepOffline();
    }
    pictureShown = programDrew;
  }
  function drawView() {
    drawPending = false;
    const area = dirty;
    dirty = null;
    if (area) drawArea(area);
  }
  // The program changed the rectangle (x, y, w, h) of its width x height picture.
  function redraw(x, y, w, h) {
    const d = {x0: x, y0: y, x1: x + w, y1: y + h};
    dirty = dirty ? {x0: Math.min(dirty.x0, d.x0), y0: Math.min(dirty.y0, d.y0),
                     x1: Math.max(dirty.x1, d.x1), y1: Math.max(dirty.y1, d.y1)} : d;
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(drawView);
  }
  // The cursor's cell changed look: drawn into the view at once. Waiting for
  // a frame costs more than the cell itself (the view's context is
  // desynchronized: what is drawn shows without one).
  function redrawNow(x, y, w, h) {
    if (drawPending) {
      redraw(x, y, w, h);
      return;
    }
    drawArea({x0: x, y0: y, x1: x + w, y1: y + h});
  }
  function redrawAll() {
    redraw(0, 0, screen.width, screen.height);
  }

  // The view takes the stage's size in the screen's own pixels.
  function fitView() {
    if (!programLoaded) return;  // fitted once it has
    const ratio = window.devicePixelRatio || 1;
    const area = fitScreen(Math.floor(stage.clientWidth * ratio),
                           Math.floor(stage.clientHeight * ratio));
    if (view.width !== area.w || view.height !== area.h) {
      view.width = area.w;
      view.height = area.h;
    }
    view.style.width = area.w / ratio + 'px';
    view.style.height = area.h / ratio + 'px';
    redrawAll();
  }
  new ResizeObserver(fitView).observe(stage);
  // A change of zoom or of screen changes the ratio, not the stage's size.
  function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', () => { fitView(); watchRatio(); }, {once: true});
  }
  watchRatio();

  // ---- Keys ----

  // Whether keys reach the game: the page has the focus, on the view or on
  // the touch keyboard's field.
  function keysReachGame() {
    const active = document.activeElement;
    return document.hasFocus() && (active === view || active === touchKeys);
  }
  function showFocus() {
    focusHint.hidden = !state.started || state.ended || state.lost || keysReachGame();
    // The focus on the view is shown around the stage: an outline on the
    // view would cover the picture's edge.
    stage.classList.toggle('focused', document.activeElement === view);
  }
  for (const event of ['focusin', 'focusout']) document.addEventListener(event, showFocus);
  for (const event of ['focus', 'blur']) window.addEventListener(event, showFocus);

  // A key for the program, as KeyboardEvent gives it; true when taken.
  function sendKey(code, key, location, modifiers) {
    if (!state.started || state.lost) return false;
    // Browsers allow sound only after a gesture, and Esc is none.
    if (key !== 'Escape') Module.spinStartAudio();
    if (messageClearsAtKey) show('');
    return Module.spinKey(code, key, location, modifiers);
  }

  // The bits of spin_web_key's modifiers.
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
        (e.getModifierState('AltGraph') ? 16 : 0) | (e.getModifierState('NumLock') ? 32 : 0);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(() => view.focus(), () => {});
    }
  }

  // Tab and Shift+Tab are the game's keys, so the focus never leaves the
  // picture by them: Esc held takes it out, to the buttons (and from them
  // on to the files and the message). Esc pressed and let go is the game's
  // Esc, given to it when let go.
  const kEscHoldMs = 800;
  let escHeld = null;  // the timer of an Esc pressed, while it is held
  function leaveGame() {
    escHeld = null;
    const buttons = [...document.querySelectorAll('#commands button, #files button')];
    const first = buttons.find((b) => !b.disabled && b.offsetParent !== null);
    if (first) first.focus();
  }
  function onKeyDown(e) {
    // A touch screen's keyboard names no key: its text comes as input.
    if (e.isComposing || e.key === 'Unidentified' || e.keyCode === 229) return;
    if (!state.started) return;
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.code === 'Escape') {
      e.preventDefault();
      if (escHeld === null && !e.repeat) escHeld = setTimeout(leaveGame, kEscHoldMs);
      return;
    }
    // Keys the program has no use for stay the browser's: F11, F12, Ctrl+R...
    if (sendKey(e.code, e.key, e.location, modifiers(e))) e.preventDefault();
  }
  function onKeyUp(e) {
    if (e.code !== 'Escape' || escHeld === null) return;
    clearTimeout(escHeld);
    escHeld = null;
    sendKey(e.code, e.key, e.location, modifiers(e));
  }
  // An Esc held as the focus goes elsewhere (a click) is nobody's.
  function dropEsc() {
    if (escHeld !== null) clearTimeout(escHeld);
    escHeld = null;
  }
  for (const element of [view, touchKeys]) {
    element.addEventListener('keydown', onKeyDown);
    element.addEventListener('keyup', onKeyUp);
    element.addEventListener('blur', dropEsc);
  }

  // A touch screen's keyboard: what it types, character by character, as
  // the keys that type it (a small letter with Shift, as the program keeps
  // Caps Lock on); the field stays empty.
  touchKeys.addEventListener('input', (e) => {
    if (e.inputType === 'deleteContentBackward') {
      sendKey('Backspace', 'Backspace', 0, 0);
    } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      sendKey('Enter', 'Enter', 0, 0);
    } else {
      for (const c of e.data || touchKeys.value) {
        const letter = /^[a-z]$/i.test(c);
        const code = letter ? 'Key' + c.toUpperCase() : (c === ' ' ? 'Space' : '');
        sendKey(code, c, 0, letter && c !== c.toUpperCase() ? 1 : 0);
      }
    }
    touchKeys.value = '';
  });

  // A click on the picture gives it the keys; a tap brings up the touch
  // screen's keyboard too.
  view.addEventListener('pointerdown', (e) => {
    e.preventDefault();  // the focus is the page's to place
    if (e.pointerType === 'touch' || e.pointerType === 'pen') touchKeys.focus({preventScroll: true});
    else view.focus({preventScroll: true});
    if (state.started) Module.spinStartAudio();
  });

  // The on-screen buttons press the very keys they name. They keep the
  // focus where it is (a touch screen's keyboard stays up).
  const buttonKeys = {
    F1: ['F1', 'F1'], F2: ['F2', 'F2'], F3: ['F3', 'F3'], F4: ['F4', 'F4'], F5: ['F5', 'F5'],
    F6: ['F6', 'F6'], Y: ['KeyY', 'y'], N: ['KeyN', 'n'], Enter: ['Enter', 'Enter'],
    Backspace: ['Backspace', 'Backspace'], Escape: ['Escape', 'Escape'],
  };
  commands.addEventListener('pointerdown', (e) => {
    if (e.target.closest('button')) e.preventDefault();
  });
  commands.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (!button) return;
    const [code, key] = buttonKeys[button.dataset.key];
    sendKey(code, key, 0, 0);
    if (!keysReachGame()) view.focus({preventScroll: true});
  });

  // ---- What a screen reader hears ----

  // The screen's text comes after each change; once it has been still for a
  // moment, what changed in it goes into the live region: each run of text
  // apart from the next by four blanks or more (the board's words are three
  // apart, the game screen's boxes and columns further), by row and column.
  // Not the wheel's every step, nor the cursor: what a player looks at once
  // it settles. The board's hidden letters are read as "_".
  const kSettleMs = 250;
  let heardFields = new Map();
  let settleTimer = null;
  function fields(text) {
    const found = new Map();
    text.split('\n').forEach((row, y) => {
      for (const m of row.matchAll(/\S+(?: {1,3}\S+)*/g))
        found.set(`${y}:${m.index}`, m[0].replace(/\u2592/g, '_'));
    });
    return found;
  }
  function speakChanges() {
    settleTimer = null;
    const now = fields(state.screenText);
    const changed = [];
    for (const [place, text] of now)
      if (heardFields.get(place) !== text) changed.push(text);
    heardFields = now;
    if (changed.length === 0) return;
    spoken.textContent = changed.join('\n');
    state.spokenCount += 1;
  }
  function screenChanged(text) {
    state.screenText = text;
    if (settleTimer !== null) clearTimeout(settleTimer);
    settleTimer = setTimeout(speakChanges, kSettleMs);
  }

  // ---- The program ----

  function greet() {
    show(touch ? 'Tap the screen for the keyboard, or play with the buttons.'
               : 'Click the screen, then play with the keyboard, or with the buttons.');
  }
  // The program runs, with the stored files: the page's buttons work.
  function started() {
    state.started = true;
    exportButton.disabled = false;
    importButton.disabled = false;
    saveRecordingButton.disabled = false;
    view.focus({preventScroll: true});
  }

  // The program has ended, or another page has the files: the picture is
  // left as it is, the game's buttons go, and a button starts the program
  // again (the page loaded anew, the stored files kept).
  function stopped(text, button, said, error) {
    for (const b of commands.querySelectorAll('button')) b.disabled = true;
    endedText.textContent = text;
    playAgain.textContent = button;
    ended.hidden = false;
    show(said, error);
    playAgain.focus({preventScroll: true});
    showFocus();
  }
  playAgain.addEventListener('click', () => location.reload());
  // After a button of the page's, the keys go back to the game, while there
  // is one.
  function backToGame() {
    if (state.started && !state.ended && !state.lost) view.focus({preventScroll: true});
  }

  const Module = {
    canvas: screen,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // The WebAssembly that index.html began to compile.
    instantiateWasm(imports, receive) {
      const early = window.spinwordEarly;
      const compiled = (early && early.wasm) || Promise.reject(new Error('no WebAssembly here'));
      compiled.then(async (module) => ({module,
                                        instance: await WebAssembly.instantiate(module, imports)}))
          .then(({module, instance}) => receive(instance, module),
                (error) => show('The program could not be loaded: ' + error, true));
      return {};
    },
    onRuntimeInitialized() {
      programLoaded = true;
      fitView();
      greet();
    },
    spinPage: {
      status(phase, awaitingKey, hasEnded) {
        if (!state.started) started();
        state.phase = phase;
        if (awaitingKey && !state.awaitingKey) state.keyWaits += 1;
        if (awaitingKey && state.firstWaitMs === null) state.firstWaitMs = performance.now();
        state.awaitingKey = awaitingKey;
        const ending = hasEnded && !state.ended;
        state.ended = hasEnded;
        if (ending && !state.lost) {
          stopped('The program has ended.', 'Play again', 'The program has ended: Play again ' +
                  'starts it anew, with the puzzles and the top ten kept.', false);
        }
        showFocus();
      },
      // Whether another page of SPINWORD holds the stored files, and this
      // one waits for it to close.
      waiting(on) {
        if (on) {
          state.waiting = true;
          show('SPINWORD is open in another tab or window of this browser: play there, or ' +
               'close it, and this page starts.', true);
        } else if (state.waiting) {
          state.waiting = false;
          greet();
        }
      },
      // Another page took the stored files over while this one slept.
      lost() {
        state.lost = true;
        importButton.disabled = true;
        stopped('SPINWORD is open in another tab or window.', 'Play here', kLost, true);
      },
      message: show,
      drew(x, y, w, h) {
        programDrew = true;
        redraw(x, y, w, h);
      },
      blinked: redrawNow,
      screenText: screenChanged,
      exported(status, text, messages) {
        state.lastExport = {status, text, messages};
        if (status === 2) {  // nothing could be read
          show(messages, true);
          return;
        }
        download(text, 'spinword-puzzles.txt');
        show(messages || 'The puzzles are saved as spinword-puzzles.txt.', status !== 0);
      },
      recorded(text) {
        state.lastRecording = text;
        if (text.length === 0) {
          show('There is no recording of this game to save.', true);
          return;
        }
        download(text, 'spinword-recording.txt');
        show('The game so far is saved as spinword-recording.txt; play it back with ' +
             'spinword --headless --replay spinword-recording.txt.');
      },
      imported(status, messages) {
        state.lastImport = {status, messages};
        show(state.lost ? messages + kLost : messages, status !== 0);
        messageClearsAtKey = true;
        backToGame();
      },
    },
  };
  window.Module = Module;

  // ---- The puzzle file buttons, and the recording's ----

  // Offers `bytes` for download as `name`.
  function download(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  saveRecordingButton.addEventListener('click', () => {
    Module.spinSaveRecording();
    backToGame();
  });

  exportButton.addEventListener('click', () => {
    Module.spinExport();
    backToGame();
  });
  importButton.addEventListener('click', () => importFile.click());
  importFile.addEventListener('change', async () => {
    const file = importFile.files[0];
    importFile.value = '';
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    // The file goes where the program reads it, named as the player named
    // it, so that the import's messages name it so.
    const name = file.name.replace(/[/\\]/g, '_') || 'puzzles.txt';
    Module.FS.mkdirTree('/import');
    Module.FS.chdir('/import');
    Module.FS.writeFile(name, bytes);
    show('Importing ' + name + '…');
    Module.spinImport(name);
  });

  // ---- Offline: the service worker keeps the site ----

  // Once the game shows (or a while after the start, whatever the program
  // does): the worker's first copy of the site is work the first picture
  // need not wait for.
  const kOfflineLateMs = 5000;
  let offlineAsked = false;
  function keepOffline() {
    if (offlineAsked) return;
    offlineAsked = true;
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('service-worker.js').catch(
          (error) => console.warn('No offline copy: ' + error));
    }
  }
  setTimeout(keepOffline, kOfflineLateMs);

  // ---- Start ----

  // The program, spinword.js, runs next (index.html). One page at a time
  // stores the files (spinword.js waits until no other page has them; a
  // room's page keeps none: the server plays, see room.js). A page kept to
  // come back to would come back without them: it starts again.
  window.addEventListener('pageshow', (e) => {
    if (e.persisted) location.reload();
  });
})();
