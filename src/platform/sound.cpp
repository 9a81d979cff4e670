/*
 * Defines Sound's Play and Tone; both return without acting on their arguments.
 */
#include "platform/sound.h"

namespace spin {
void Sound::Play(std::string_view) {}
void Sound::Tone(double, double) {}
}  // namespace spin
