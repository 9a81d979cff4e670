# The program's version, shown on the title screen and by --version; the
# native and the browser build both take it from here.
set(SPINWORD_VERSION 1.70)
