// The dumps of a headless run: screen text, screenshot, audio.
#pragma once

#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/synth.h"

namespace spin {

// One line per text row, trailing blanks removed, UTF-8. In the graphics mode
// a cell shows the character whose glyph its pixels hold, or a blank.
std::string ScreenText(const Screen& screen);

// Each returns "" or an error message.
std::string WriteScreenshot(const Screen& screen, const std::filesystem::path& file);
std::string WriteWav(ToneSynth& synth, double seconds, const std::filesystem::path& file);
std::string WriteTextFile(const std::string& text, const std::filesystem::path& file);

}  // namespace spin
