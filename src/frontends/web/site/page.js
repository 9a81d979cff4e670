// The page around the program: its keys go to the program while the screen
// has the focus, the buttons export and import the puzzles, and the message
// line says what happened. The program itself is spinword.js.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const message = document.getElementById('message');
  const exportButton = document.getElementById('export');
  const importButton = document.getElementById('import');
  const importFile = document.getElementById('import-file');

  // Where the program is and what the buttons did last; the page's tests
  // read it too.
  const state = {
    phase: '',
    awaitingKey: false,  // asleep until a key, with no key waiting
    keyWaits: 0,         // how many such sleeps have begun
    ended: false,
    firstWaitMs: null,   // when it first waited for a key, from the page's start
    lastExport: null,    // {status, text (bytes), messages}
    lastImport: null,    // {status, messages}
  };
  window.spinword = state;

  function show(text, error) {
    message.textContent = text;
    message.classList.toggle('error', Boolean(error));
  }

  function ready() {
    exportButton.disabled = false;
    importButton.disabled = false;
    show('Click the screen, then play with the keyboard.');
    canvas.focus();
  }

  const Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: ready,
    spinPage: {
      status(phase, awaitingKey, ended) {
        state.phase = phase;
        if (awaitingKey && !state.awaitingKey) state.keyWaits += 1;
        if (awaitingKey && state.firstWaitMs === null) state.firstWaitMs = performance.now();
        state.awaitingKey = awaitingKey;
        if (ended && !state.ended) show('The program has ended; reload the page to play again.');
        state.ended = ended;
      },
      message: show,
      exported(status, text, messages) {
        state.lastExport = {status, text, messages};
        if (status === 2) {  // nothing could be read
          show(messages, true);
          return;
        }
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
        link.download = 'spinword-puzzles.txt';
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        show(messages || 'The puzzles are saved as spinword-puzzles.txt.', status !== 0);
      },
      imported(status, messages) {
        state.lastImport = {status, messages};
        show(messages, status !== 0);
        canvas.focus();
      },
    },
  };
  window.Module = Module;

  // The bits of spin_web_key's modifiers.
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
        (e.getModifierState('AltGraph') ? 16 : 0) | (e.getModifierState('NumLock') ? 32 : 0);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(() => canvas.focus(), () => {});
    }
  }

  canvas.addEventListener('keydown', (e) => {
    if (e.isComposing || !Module.calledRun) return;
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    // Browsers allow sound only after a gesture, and Esc is none.
    if (e.key !== 'Escape') Module.spinStartAudio();
    // Keys the program has no use for stay the browser's: F11, F12, Ctrl+R...
    if (Module.spinKey(e.code, e.key, e.location, modifiers(e))) e.preventDefault();
  });
  canvas.addEventListener('pointerdown', () => {
    canvas.focus();
    if (Module.calledRun) Module.spinStartAudio();
  });

  exportButton.addEventListener('click', () => {
    Module.spinExport();
    canvas.focus();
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

  function start() {
    const program = document.createElement('script');
    program.src = 'spinword.js';
    document.body.appendChild(program);
  }

  // One page at a time: each keeps its own copy of the files and stores all
  // of it at every write, so a second one would undo the first one's changes.
  if (navigator.locks) {
    navigator.locks.request('spinword', {ifAvailable: true}, (lock) => {
      if (!lock) {
        show('SPINWORD is open in another tab or window of this browser: play there, ' +
             'or close it and reload this page.', true);
        return undefined;
      }
      start();
      return new Promise(() => {});  // held as long as the page is open
    });
  } else {
    start();
  }
})();
