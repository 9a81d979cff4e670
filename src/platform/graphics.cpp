/*
 * Graphics works on the Screen it holds by reference; its two palette calls replace the screen's
 * sixteen colours, with the given ones or with Palette::Standard(), and each then increments the
 * screen's version count.
 */
#include "platform/graphics.h"

namespace spin {
void Graphics::Pset(int, int) {}
void Graphics::Pset(int, int, int) {}
void Graphics::Line(int, int, int, int, int) {}
void Graphics::Box(int, int, int, int, int) {}
void Graphics::FilledBox(int, int, int, int, int) {}
void Graphics::Circle(int, int, int, int) {}
void Graphics::Paint(int, int, int, int) {}
void Graphics::Draw(std::string_view) {}
void Graphics::ApplyPalette(const std::array<PackedColor, 16>& colors) { s_.palette.colors = colors; ++s_.version; }
void Graphics::ResetPalette() { s_.palette = Palette::Standard(); ++s_.version; }
}  // namespace spin
