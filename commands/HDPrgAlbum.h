// The image album of programs: ALB.CR makes the run's album, ALB.ADD fills it, ALB.SHOW
// shows it. The window library sets the hooks; without windows the album only counts its
// pictures and shows as a user who closes it without choosing.
#pragma once
#include <cstdint>
#include <string>

#include "commands/HDPrg.h"

struct ProgramAlbumServices {
  // A new album: owner window, size value (10..100), caption (Windows-1252), choice mode.
  void *(*create)(void *owner, int32_t size, const std::string &caption, bool choiceMode);
  // Adds the picture when the file exists and the album holds fewer than 60.
  void (*add)(void *album, const std::string &fileName, const std::string &caption);
  int32_t (*count)(void *album);
  // Shows the album modally; its result (the chosen picture 1..60, 0 none).
  int32_t (*show)(void *album);
  void (*release)(void *album);
};
extern ProgramAlbumServices ProgramAlbumHooks;
void ProgramAlbumHooks_Reset();

extern const StatementRow kAlbumRows[];
extern const size_t kAlbumRowCount;
