// The autorun tour: the world, then up to seven frames zooming into a random place, again
// and again. A state machine that sets one frame a step; the window redraws after each step
// and waits kAutorunStepMs before the next.
#pragma once
#include <cstdint>
#include <random>

#include "map/MapCoord.h"

constexpr int kAutorunStepMs = 1500;
constexpr int64_t kAutorunHalfStart = 144000;  // half the first frame's height: 40 degrees
constexpr int64_t kAutorunHalfEnd = 1800;      // frames end before half a degree

class MapAutorun {
 public:
  enum class Step { World, Frame, WorldFailed };

  void Start(uint32_t seed);
  void Stop() { active_ = false; }
  bool Active() const { return active_; }
  // Sets the next frame on view: the world at the start of a round, else the next zoom.
  // A frame that SetMapFrame refuses ends the round, and the world follows at once.
  Step Next(MapView &view);
  // The centre of the current round.
  int64_t CentreX() const { return x_; }
  int64_t CentreY() const { return y_; }
  int64_t Half() const { return half_; }
  // Centres picked: y in 144000..575999, x in 180000..1080000.
  static void PickCentre(uint32_t ry, uint32_t rx, int64_t &x, int64_t &y);

 private:
  bool active_ = false;
  bool zooming_ = false;
  int64_t x_ = 0, y_ = 0, half_ = 0;
  std::mt19937 random_;
};
