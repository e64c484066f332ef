/*
 * Runs the autorun tour one frame per call: Next shows the world and picks a random centre, and
 * the calls after it zoom into that centre.
 */
#include "map/MapAutorun.h"

#include "support/hserr2.h"

void MapAutorun::Start(uint32_t seed) {
  random_.seed(seed);
  active_ = true;
  zooming_ = false;
}

void MapAutorun::PickCentre(uint32_t ry, uint32_t rx, int64_t &x, int64_t &y) {
  // The loops below shift by whole degrees until the first frame fits: 100000 becomes 146800.
  y = ry % 576000;
  x = rx % 1296000;
  while (y + kAutorunHalfStart > 1296000) y -= 3600;
  while (y - kAutorunHalfStart < 0) y += 3600;
  while (x + kAutorunHalfStart > 1224000) x -= 3600;
  while (x - kAutorunHalfStart < 36000) x += 3600;
}

MapAutorun::Step MapAutorun::Next(MapView &view) {
  if (zooming_ && half_ >= kAutorunHalfEnd) {
    const MapFrame f{x_ - half_, y_ - half_, x_ + half_, y_ + half_};
    if (SetMapFrame(view, f, true, true, true) == 0) {
      // Halving from 144000 gives seven frames down to 2250; 1125 lies below kAutorunHalfEnd.
      half_ /= 2;
      return Step::Frame;
    }
    ClearErrorStack();  // a refused frame only ends the round
  }
  zooming_ = true;
  const uint32_t ry = random_(), rx = random_();
  PickCentre(ry, rx, x_, y_);
  half_ = kAutorunHalfStart;
  return SetWorldFrame(view) ? Step::World : Step::WorldFailed;
}
